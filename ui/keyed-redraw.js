'use strict';

// How a redraw keeps the owner's place. Every redraw is one keyed morph of the
// live page into the freshly drawn markup (the bundled morphdom): elements
// are matched by id or by the record key a row, card or control carries
// (data-key, "kind:id"), never by attributes two controls share, so the
// control the owner is in stays the very same element, focus and caret with
// it, and keeps what the owner typed (typed-marks.js) or is saving
// (busy-controls.js). The row the owner is on stays listed while they are on
// it (`ownerRecordKey`), whatever its list's filter now says of it. When the
// owner's control is gone, the focus goes to the nearest control of its group,
// else its list, else the heading: never the body, and never a control of
// another record, which the owner's next key would change. Where no place was
// noted (a dialog opened from a fresh start), the page's heading takes it.

const {
  morphInto, keepingPlace, pageOfPlace, ownerAnchor, ownerRecordKey, removeKeepingPlace,
  focusPageHeading,
} = (() => {
  const HEADINGS = 'h1, h2, h3';
  // A long list that holds nothing of the owner's is put in whole: matching
  // thousands of rows one by one costs more than it keeps, which is nothing.
  const LONG_LIST = 50;

  const state = {
    // The place noted by the outermost redraw under way, and how deep it is.
    place: null,
    depth: 0,
    // The owner's last place in the frame (outside dialogs), noted as the
    // focus lands: a dialog's opener, and the row a list keeps meanwhile.
    framePlace: null,
    // The owner's control while a redraw moves it and puts it back: its
    // focus events then are no move of the owner's.
    quietControl: null,
  };

  // --- The morph -------------------------------------------------------------------

  function keyOf(node) {
    if (node.nodeType !== Node.ELEMENT_NODE) return undefined;
    const key = node.getAttribute('data-key');
    if (key) return `key:${key}`;
    return node.id ? `id:${node.id}` : undefined;
  }

  // The fresh element takes the live value, so the morph leaves it.
  // (A file chooser's value cannot be set, and no markup gives it one.)
  function keepLiveValue(live, fresh) {
    if (live.type === 'file') return;
    if (live instanceof HTMLSelectElement) {
      for (const option of fresh.options) option.toggleAttribute('selected', option.value === live.value);
    } else if (live.type === 'checkbox' || live.type === 'radio') {
      fresh.checked = live.checked;
    } else {
      fresh.value = live.value;
    }
  }

  // A typed value stays until the page takes it; a busy control shows the
  // value it is saving until its save answers.
  function keepOwnersState(live, fresh) {
    if (live.matches(VALUE_FIELDS)) {
      handledFieldRedrawn(live);
      if (valueTyped(live) || isBusy(live)) keepLiveValue(live, fresh);
    }
    if (isBusy(live)) fresh.setAttribute('aria-busy', 'true');
    return true;
  }

  // Whether `element` holds anything of the owner's: the focus, the control
  // in use, a typed value or a control that is saving.
  function holdsOwnersState(element) {
    const owners = [document.activeElement, state.place?.control, ownerAnchor()];
    if (owners.some((owner) => owner && element.contains(owner))) return true;
    return marksWithin(element) || element.querySelector('[aria-busy="true"]') !== null;
  }

  function takeAttributes(live, fresh) {
    for (const { name } of [...live.attributes]) if (!fresh.hasAttribute(name)) live.removeAttribute(name);
    for (const { name, value } of fresh.attributes) if (live.getAttribute(name) !== value) live.setAttribute(name, value);
  }

  function beforeUpdate(live, fresh) {
    if (live.childElementCount < LONG_LIST || holdsOwnersState(live)) return keepOwnersState(live, fresh);
    takeAttributes(live, fresh);
    const children = document.createRange();
    children.selectNodeContents(fresh);
    live.replaceChildren(children.extractContents());
    return false;
  }

  const MORPH_OPTIONS = { getNodeKey: keyOf, onBeforeElUpdated: beforeUpdate };

  // Morphs `element` into `fresh` (a fragment): 'inside' its children,
  // 'instead' the element itself (the fragment then holds one element).
  function morphInto(element, fresh, where) {
    keepingPlace(() => {
      if (where === 'instead') {
        const top = fresh.firstElementChild;
        if (top && top === fresh.lastElementChild) morphdom(element, top, MORPH_OPTIONS);
        else element.replaceWith(fresh);
        return;
      }
      const wrapper = document.createElement(element.localName);
      wrapper.append(fresh);
      morphdom(element, wrapper, { ...MORPH_OPTIONS, childrenOnly: true });
    });
  }

  // --- Noting the owner's place ------------------------------------------------------

  function recordOf(element) {
    return element.closest('[data-key]');
  }

  // The row or card that holds `element`: a keyed element that is no control
  // itself (a keyed paging button is a control, not a record).
  function rowOf(element) {
    return element.closest(`[data-key]:not(${CONTROLS})`);
  }

  // The element that holds a record's siblings: its list.
  function listOf(record) {
    return record.closest('[id]');
  }

  function headingAbove(element) {
    const headings = [...document.querySelectorAll(`#content :is(${HEADINGS}), dialog[open] :is(${HEADINGS})`)];
    return headings.filter((heading) => heading.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING)
      .at(-1) ?? null;
  }

  function caretOf(control) {
    return typeof control?.selectionStart === 'number'
      ? [control.selectionStart, control.selectionEnd, control.selectionDirection ?? 'none'] : null;
  }

  function focusedControl() {
    const active = document.activeElement;
    return active && active !== document.body && active.matches(CONTROLS) ? active : null;
  }

  // The control the owner is in: the frame's control whose input or change
  // is being handled (a choice made with the pointer leaves no focus in some
  // engines), else the focused one.
  function controlInUse() {
    const handled = fieldInHandling();
    return handled instanceof Element && handled.closest('.shell') ? handled : focusedControl();
  }

  // Where the owner is; null when in no control. What a noted place holds is
  // read off the control and its record alone, never off the whole list.
  function notePlace(control) {
    if (!control) return null;
    const group = control.closest('[role="group"], nav');
    const noted = {
      control, active: document.activeElement, caret: caretOf(control), key: keyOf(control),
      heading: headingAbove(control), group: group ?? control.parentElement, groupId: group?.id,
      row: rowOf(control)?.getAttribute('data-key'),
    };
    const record = recordOf(control);
    const list = record && listOf(record);
    if (!list) return noted;
    return { ...noted, record: record.getAttribute('data-key'), list: list.id, page: Number(list.dataset.shownPage ?? 1) };
  }

  // --- Putting the owner back ---------------------------------------------------------

  function focusOn(element, caret = null) {
    if (!element?.isConnected || element.matches(':disabled') || element.closest('[hidden], [inert]')) return false;
    if (document.activeElement !== element) {
      element.focus({ preventScroll: true });
      if (caret && typeof element.selectionStart === 'number') element.setSelectionRange(...caret);
    }
    return document.activeElement === element;
  }

  function focusHeading(heading) {
    if (!heading?.isConnected) return false;
    if (!heading.matches(CONTROLS)) heading.tabIndex = -1;
    return focusOn(heading);
  }

  // The shown page's heading takes the focus: the place of a page drawn anew,
  // and of an owner who had none. False while the page has no heading yet.
  function focusPageHeading() {
    return focusHeading(document.querySelector('#content h1'));
  }

  function byKey(key) {
    if (!key) return null;
    const [kind, value] = [key.slice(0, key.indexOf(':')), key.slice(key.indexOf(':') + 1)];
    if (kind === 'id') return document.getElementById(value);
    return document.querySelector(`[data-key="${CSS.escape(value)}"]`);
  }

  // Whether `control` is in a row or card other than the owner's.
  function ofAnotherRecord(control, noted) {
    const row = rowOf(control);
    return Boolean(row) && row.getAttribute('data-key') !== noted.row;
  }

  // The control of the group the control was in (a paging bar, the buttons
  // beside it) that shows where the group is, else its first that takes the
  // focus; none of another record's.
  function nearestInGroup(noted, group) {
    if (!group?.isConnected) return false;
    const controls = [...group.querySelectorAll(CONTROLS)].filter((control) => !ofAnotherRecord(control, noted));
    const current = controls.filter((control) => control.matches('[aria-current]'));
    return [...current, ...controls].some((control) => focusOn(control));
  }

  // The list the owner's row was in: where it scrolls as one region, that
  // region, else its paging bar.
  function theListItself(noted) {
    const list = document.getElementById(noted.list);
    if (!list) return false;
    return focusOn(list.closest('[role="region"][tabindex]'))
      || nearestInGroup(noted, document.getElementById(`${noted.list}-pages`));
  }

  // Whether the focus is nowhere the owner can act: the body, a removed
  // element or a closed dialog.
  function focusLost() {
    const active = document.activeElement;
    return !active || active === document.body || !active.isConnected || Boolean(active.closest('dialog:not([open])'));
  }

  // The same key drawn again, else the nearest control of its group, else its
  // list. A page drawn anew keeps nothing of the last: its heading takes it.
  function putBackNearby(noted) {
    if (noted.fresh) return false;
    if (focusOn(byKey(noted.key), noted.caret)) return true;
    const group = noted.group?.isConnected ? noted.group : document.getElementById(noted.groupId);
    return nearestInGroup(noted, group) || Boolean(noted.list && theListItself(noted));
  }

  // After a redraw: the same control (its caret back if it moved), else one
  // nearby, else the heading. Where the
  // redraw put the focus on another control on purpose, it stays there.
  function putPlaceBack(noted) {
    if (!noted) return;
    const active = document.activeElement;
    if (!focusLost() && active !== noted.control && active !== noted.active) return;
    if (focusOn(noted.control, noted.caret)) return;
    if (putBackNearby(noted)) return;
    // Out of the frame (an alert): back to the owner's place in it.
    const framePlace = state.framePlace;
    if (!noted.control.closest('.shell') && framePlace && noted !== framePlace) {
      putPlaceBack(framePlace);
      return;
    }
    if (focusHeading(noted.heading) || focusPageHeading()) return;
    // A page still loading has no heading yet: its sidebar button.
    focusOn(document.querySelector('#nav [aria-current="page"]'));
  }

  // Runs `redraw` with the owner's place noted first and put back after; a
  // redraw inside another leaves it to the outer one. `fresh`: the redraw
  // draws another page, which keeps nothing of the last.
  function keepingPlace(redraw, { fresh = false } = {}) {
    if (state.depth > 0) {
      if (fresh && state.place) state.place.fresh = true;
      redraw();
      return;
    }
    state.place = notePlace(controlInUse());
    if (state.place) state.place.fresh = fresh;
    state.quietControl = state.place?.control ?? null;
    state.depth += 1;
    try {
      redraw();
    } finally {
      state.depth -= 1;
      const noted = state.place;
      state.place = null;
      pruneTypedMarks();
      try {
        putPlaceBack(noted);
      } finally {
        state.quietControl = null;
      }
    }
  }

  // The morph may lift the owner's control out for a moment and put it back:
  // the focus it loses and takes again then is no move of the owner's (a
  // half-typed date is not settled, the frame's place not noted again).
  for (const type of ['focusout', 'blur', 'focusin', 'focus']) {
    window.addEventListener(type, (event) => {
      if (state.quietControl && event.target === state.quietControl) event.stopImmediatePropagation();
    }, true);
  }

  // --- What the lists read of the owner's place ----------------------------------------

  // The page of list `listId` the owner was on when a redraw under way
  // began, or 1: a list opens there when the owner's row has left it.
  function pageOfPlace(listId) {
    return state.place?.list === listId ? state.place.page : 1;
  }

  // Whether the focus is in an open dialog, which leaves the owner's place in
  // the frame with the control that opened it.
  function inDialog() {
    return Boolean(document.activeElement?.closest('dialog[open]'));
  }

  // The element that marks the owner's place in the frame, for a list to
  // show it: the focused one, or while a dialog has the focus, its opener.
  function ownerAnchor() {
    return inDialog() ? state.framePlace?.control ?? null : document.activeElement;
  }

  // The record key of the row the owner is on, read while a redraw under way
  // draws a list: the list shows that row, in place and on its page, even
  // when a change the owner made there takes it out of the list's filter, and
  // lets it go at the first redraw after the owner has moved on.
  function ownerRecordKey() {
    return (inDialog() ? state.framePlace?.record : state.place?.record) ?? null;
  }

  // Removes `element` (an alert, a notice); the focus it held goes to the
  // nearest control.
  function removeKeepingPlace(element) {
    keepingPlace(() => element.remove());
  }

  // A dialog that closes with the focus nowhere gives it to the last place in
  // the frame: its opener, else the opener's nearest control; where none was
  // noted (a dialog opened by a shortcut from a fresh start), the heading.
  document.addEventListener('focusin', (event) => {
    const target = event.target;
    if (target instanceof Element && target.closest('.shell') && !target.closest('dialog')) {
      state.framePlace = notePlace(target.matches(CONTROLS) ? target : null);
    }
  });
  if (typeof MutationObserver === 'function' && document.documentElement) {
    new MutationObserver((records) => {
      for (const { target } of records) {
        if (!(target instanceof HTMLDialogElement) || target.open || !focusLost()) continue;
        if (state.framePlace) putPlaceBack(state.framePlace);
        else focusPageHeading();
      }
    }).observe(document.documentElement, { attributes: true, attributeFilter: ['open'], subtree: true });
  }

  return {
    morphInto, keepingPlace, pageOfPlace, ownerAnchor, ownerRecordKey, removeKeepingPlace,
    focusPageHeading,
  };
})();
