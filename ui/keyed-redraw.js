'use strict';

// How a redraw keeps the owner's place. Every redraw is one keyed morph of the
// live page into the freshly drawn markup (the bundled morphdom): elements
// are matched by id or by the record key a row, card or control carries
// (data-key, "kind:id"), never by attributes two controls share, so the
// control the owner is in stays the very same element, focus and caret with
// it. A value the owner typed or chose and the page has not taken is marked;
// a redraw keeps a marked value and shows the page's value everywhere else.
// When the owner's control is gone, the focus goes to the same control of the
// next row shown on that page, else the previous, else the list's heading;
// never the body. A control that saves is marked busy (aria-busy) and ignores
// input until its save answers, keeping the focus.

const {
  morphInto, morphChildrenTo, keepingPlace, pageOfPlace, ownerAnchor, ownerRecordKey, removeKeepingPlace, markBusy,
  valueTyped, valueChosen, valueTaken, keyedIn, formTaken, saveBegins, formSaved, formHasEdits,
} = (() => {
  const CONTROLS = 'a[href], button, input, select, textarea, summary, [tabindex]';
  const HEADINGS = 'h1, h2, h3';
  const VALUE_FIELDS = 'input, select, textarea';
  // Fields typed a part at a time.
  const PART_TYPED = new Set(['date', 'month', 'week', 'time', 'datetime-local', 'number']);
  // Keys that type nothing into a field.
  const NO_ENTRY_KEYS = new Set(['Tab', 'Shift', 'Control', 'Alt', 'Meta', 'Escape', 'Enter', 'CapsLock']);
  // Keys a busy control still lets through: the owner may leave it.
  const LEAVING_KEYS = new Set(['Tab', 'Shift']);

  // --- What the owner typed and the page has not taken --------------------------

  // Field → { stamp of the owner's last change, whether keys typed it }.
  const typedAt = new Map();
  // Form → the stamp at which its save began.
  const saveStamps = new WeakMap();
  let clock = 0;
  // The field whose input or change is being handled, its event, and whether
  // the page was drawn again meanwhile. A redraw by the page's own handlers
  // takes the field's value; one before them (another control's value taken
  // first) keeps it, and the page has taken it once every handler has run.
  let handling = null;

  function markTyped(field, byKeys) {
    if (!(field instanceof Element && field.matches(VALUE_FIELDS))) return;
    const keyed = byKeys || Boolean(typedAt.get(field)?.keyed);
    typedFields();
    typedAt.set(field, { stamp: ++clock, keyed });
  }

  // The marked fields still in the page; a field a redraw removed is
  // forgotten.
  function typedFields() {
    for (const field of typedAt.keys()) if (!field.isConnected) typedAt.delete(field);
    return typedAt.keys();
  }

  // The owner chose the field's value with a control of its own (a colour
  // swatch, "Remove photo").
  function valueChosen(field) {
    markTyped(field, false);
  }

  // The page took, saved or cleared the field's value: redraws show the page's.
  function valueTaken(field) {
    typedAt.delete(field);
  }

  function valueTyped(field) {
    return typedAt.has(field);
  }

  // Whether keys typed into the field since the page last took its value
  // (a date picked in its picker was not keyed in).
  function keyedIn(field) {
    return Boolean(typedAt.get(field)?.keyed);
  }

  // The page read every value of `form` into its own state (a dialog's draft):
  // redraws show the page's values.
  function formTaken(form) {
    for (const field of form.querySelectorAll(VALUE_FIELDS)) typedAt.delete(field);
  }

  // A save of `form` begins: what the owner changes from here on stays theirs.
  function saveBegins(form) {
    saveStamps.set(form, clock);
  }

  // The save went through: the values it took are the page's; a field changed
  // since it began stays as typed, and the form then holds unsaved changes.
  function formSaved(form) {
    const stamp = saveStamps.get(form) ?? clock;
    saveStamps.delete(form);
    for (const field of form.querySelectorAll(VALUE_FIELDS)) {
      if ((typedAt.get(field)?.stamp ?? Infinity) <= stamp) typedAt.delete(field);
    }
  }

  // Whether the form holds what the owner changed and has not saved.
  function formHasEdits(form) {
    return [...form.querySelectorAll(VALUE_FIELDS)].some(valueTyped);
  }

  // Every change of a field's value comes with an input event; a text field's
  // change at leaving it only confirms what its input events brought.
  for (const type of ['input', 'change']) {
    document.addEventListener(type, (event) => {
      if (type === 'input') markTyped(event.target, false);
      handling = { field: event.target, event, redrawn: false };
    }, true);
    window.addEventListener(type, () => {
      if (handling?.redrawn) valueTaken(handling.field);
      handling = null;
    });
  }
  // A date's or a number's parts are typed with no input event until the
  // value is whole; a shortcut (with Control, Alt or Meta) types nothing.
  document.addEventListener('keydown', (event) => {
    const field = event.target;
    if (!(field instanceof HTMLInputElement) || !PART_TYPED.has(field.type)) return;
    if (NO_ENTRY_KEYS.has(event.key) || event.ctrlKey || event.altKey || event.metaKey) return;
    markTyped(field, true);
  }, true);
  document.addEventListener('reset', (event) => {
    for (const field of event.target.querySelectorAll?.(VALUE_FIELDS) ?? []) typedAt.delete(field);
  }, true);

  // --- Busy controls -------------------------------------------------------------

  const BLOCKED = ['keydown', 'keypress', 'beforeinput', 'input', 'change', 'pointerdown', 'mousedown', 'click'];
  for (const type of BLOCKED) {
    document.addEventListener(type, (event) => {
      const busy = event.target instanceof Element && event.target.closest('[aria-busy="true"]');
      if (!busy || !busy.matches(CONTROLS) || LEAVING_KEYS.has(event.key)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    }, true);
  }

  // Marks `control` busy while it saves; the returned function ends it.
  function markBusy(control) {
    control.setAttribute('aria-busy', 'true');
    return () => control.removeAttribute('aria-busy');
  }

  // --- The morph -------------------------------------------------------------------

  function keyOf(node) {
    if (node.nodeType !== Node.ELEMENT_NODE) return undefined;
    const key = node.getAttribute('data-key');
    if (key) return `key:${key}`;
    return node.id ? `id:${node.id}` : undefined;
  }

  // The fresh element takes the owner's typed value, so the morph leaves it.
  // (A file chooser's value cannot be set, and no markup gives it one.)
  function keepOwnerValue(live, fresh) {
    if (live.type === 'file') return;
    if (live instanceof HTMLSelectElement) {
      for (const option of fresh.options) option.toggleAttribute('selected', option.value === live.value);
    } else if (live.type === 'checkbox' || live.type === 'radio') {
      fresh.checked = live.checked;
    } else {
      fresh.value = live.value;
    }
  }

  function keepOwnersState(live, fresh) {
    if (live.matches(VALUE_FIELDS)) {
      if (handling?.field === live) {
        handling.redrawn = true;
        if (handling.event.eventPhase !== handling.event.CAPTURING_PHASE) valueTaken(live);
      }
      if (valueTyped(live)) keepOwnerValue(live, fresh);
    }
    if (live.getAttribute('aria-busy') === 'true' && live.matches(CONTROLS)) fresh.setAttribute('aria-busy', 'true');
    return true;
  }

  // Whether `element` holds anything of the owner's: the focus, the control
  // in use, a typed value or a control that is saving.
  function holdsOwnersState(element) {
    const owners = [document.activeElement, place?.control, ownerAnchor()];
    if (owners.some((owner) => owner && element.contains(owner))) return true;
    for (const field of typedFields()) if (element.contains(field)) return true;
    return element.querySelector('[aria-busy="true"]') !== null;
  }

  function takeAttributes(live, fresh) {
    for (const { name } of [...live.attributes]) if (!fresh.hasAttribute(name)) live.removeAttribute(name);
    for (const { name, value } of fresh.attributes) if (live.getAttribute(name) !== value) live.setAttribute(name, value);
  }

  // A long list that holds nothing of the owner's is put in whole: matching
  // thousands of rows one by one costs more than it keeps, which is nothing.
  const LONG_LIST = 50;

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

  // Morphs `parent`'s children into `nodes` (a paging bar's buttons, built as nodes).
  function morphChildrenTo(parent, nodes) {
    const fresh = document.createDocumentFragment();
    fresh.append(...nodes);
    morphInto(parent, fresh, 'inside');
  }

  // --- The owner's place -------------------------------------------------------------

  // The place noted by the outermost redraw under way, and how deep it is.
  let place = null;
  let depth = 0;

  function recordOf(element) {
    return element.closest('[data-key]');
  }

  // The element that holds a record's siblings: its list.
  function listOf(record) {
    return record.closest('[id]');
  }

  function recordsIn(list) {
    return [...list.querySelectorAll('[data-key]')].filter((record) => listOf(record) === list);
  }

  // Which of the record's controls `control` is: its tag and its rank among
  // the record's controls of that tag.
  function roleIn(record, control) {
    const alike = [...record.querySelectorAll(control.localName)];
    return { tag: control.localName, index: alike.indexOf(control) };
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
    const handled = handling?.field;
    return handled instanceof Element && handled.closest('.shell') ? handled : focusedControl();
  }

  // Where the owner is before a redraw; null when in no control.
  function notePlace(control = focusedControl()) {
    if (!control) return null;
    const record = recordOf(control);
    const list = record && listOf(record);
    const noted = {
      control, active: document.activeElement, caret: caretOf(control), key: keyOf(control),
      heading: headingAbove(control),
    };
    if (!list) return noted;
    const records = recordsIn(list).filter((candidate) => !candidate.hidden);
    return {
      ...noted,
      record: record.getAttribute('data-key'),
      list: list.id,
      role: roleIn(record, control),
      // Among the rows shown: the next row shown on the page takes its rank.
      rank: records.indexOf(record),
      page: Number(list.dataset.shownPage ?? 1),
    };
  }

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

  function byKey(key) {
    if (!key) return null;
    const [kind, value] = [key.slice(0, key.indexOf(':')), key.slice(key.indexOf(':') + 1)];
    if (kind === 'id') return document.getElementById(value);
    return document.querySelector(`[data-key="${CSS.escape(value)}"]`);
  }

  // The same control of the row shown at the owner's rank, else of the one
  // before it.
  function sameControlNearby(noted) {
    const list = document.getElementById(noted.list);
    if (!list) return false;
    const shown = recordsIn(list).filter((record) => !record.hidden && !record.closest('[hidden]'));
    const candidates = [...shown.slice(noted.rank), ...shown.slice(0, noted.rank).reverse()];
    return candidates.some((record) => focusOn(record.querySelectorAll(noted.role.tag)[noted.role.index]));
  }

  // The control of the group the control was in (a paging bar, the buttons
  // beside it) that shows where the group is, else its first that takes the
  // focus.
  function nearestInGroup(noted) {
    const group = (noted.group?.isConnected && noted.group) || document.getElementById(noted.groupId);
    if (!group) return false;
    const controls = [...group.querySelectorAll(CONTROLS)];
    const current = controls.filter((control) => control.matches('[aria-current]'));
    return [...current, ...controls].some((control) => focusOn(control));
  }

  // Whether the focus is nowhere the owner can act: the body, a removed
  // element or a closed dialog.
  function focusLost() {
    const active = document.activeElement;
    return !active || active === document.body || !active.isConnected || Boolean(active.closest('dialog:not([open])'));
  }

  // After a redraw: the same control (its caret back if it moved), else the
  // same key redrawn, else the nearest control, else the heading. Where the
  // redraw put the focus on another control on purpose, it stays there.
  function putPlaceBack(noted) {
    if (!noted) return;
    const active = document.activeElement;
    if (!focusLost() && active !== noted.control && active !== noted.active) return;
    if (focusOn(noted.control, noted.caret)) return;
    if (focusOn(byKey(noted.key), noted.caret)) return;
    if (noted.list && sameControlNearby(noted)) return;
    if (nearestInGroup(noted)) return;
    // Out of the frame (an alert): back to the owner's place in it.
    if (!noted.control.closest('.shell') && framePlace && noted !== framePlace) {
      putPlaceBack(framePlace);
      return;
    }
    if (focusHeading(noted.heading) || focusHeading(document.querySelector('#content h1'))) return;
    // A page still loading has no heading yet: its sidebar button.
    focusOn(document.querySelector('#nav [aria-current="page"]'));
  }

  // Runs `redraw` with the owner's place noted first and put back after; a
  // redraw inside another leaves it to the outer one.
  function keepingPlace(redraw) {
    if (depth > 0) {
      redraw();
      return;
    }
    place = notePlace(controlInUse());
    if (place) {
      const group = place.control.closest('[role="group"], nav');
      place.group = group ?? place.control.parentElement;
      place.groupId = group?.id;
    }
    depth += 1;
    try {
      redraw();
    } finally {
      depth -= 1;
      const noted = place;
      place = null;
      putPlaceBack(noted);
    }
  }

  // The page of list `listId` the owner was on when a redraw under way
  // began, or 1: a list opens there when the owner's row has left it.
  function pageOfPlace(listId) {
    return place?.list === listId ? place.page : 1;
  }

  // Whether the focus is in an open dialog, which leaves the owner's place in
  // the frame with the control that opened it.
  function inDialog() {
    return Boolean(document.activeElement?.closest('dialog[open]'));
  }

  // The element that marks the owner's place in the frame, for a list to
  // show it: the focused one, or while a dialog has the focus, its opener.
  function ownerAnchor() {
    return inDialog() ? framePlace?.control ?? null : document.activeElement;
  }

  // The record key of the row the owner is in, read while a redraw under way
  // draws a list.
  function ownerRecordKey() {
    return (inDialog() ? framePlace?.record : place?.record) ?? null;
  }

  // Removes `element` (an alert, a notice); the focus it held goes to the
  // nearest control.
  function removeKeepingPlace(element) {
    keepingPlace(() => element.remove());
  }

  // A dialog that closes with the focus nowhere gives it to the last place in
  // the frame: its opener, else the opener's nearest control.
  let framePlace = null;
  document.addEventListener('focusin', (event) => {
    const target = event.target;
    if (target instanceof Element && target.closest('.shell') && !target.closest('dialog')) {
      framePlace = notePlace(target.matches(CONTROLS) ? target : null);
    }
  });
  if (typeof MutationObserver === 'function' && document.documentElement) {
    new MutationObserver((records) => {
      for (const { target } of records) {
        if (target instanceof HTMLDialogElement && !target.open && focusLost()) putPlaceBack(framePlace);
      }
    }).observe(document.documentElement, { attributes: true, attributeFilter: ['open'], subtree: true });
  }

  return {
    morphInto, morphChildrenTo, keepingPlace, pageOfPlace, ownerAnchor, ownerRecordKey, removeKeepingPlace, markBusy,
    valueTyped, valueChosen, valueTaken, keyedIn, formTaken, saveBegins, formSaved, formHasEdits,
  };
})();
