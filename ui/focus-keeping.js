'use strict';

// The owner's place through every redraw. The control the owner is in goes
// across a redraw as the same live element, in place of its freshly built
// twin, so its focus, caret and what was typed (a partly typed date too)
// stay; only its attributes and, for a list or a button, its contents follow
// the new markup. When the control is gone, the nearest that remains takes
// the focus: the same control in the next row, else in the previous one,
// else a neighbour, else the heading above it. A dialog whose opener went
// while it was open gives the focus back to the opener drawn again.

const { carriedAcross, replaceCarrying, replaceChildrenKeeping, carryInto, placeInUse, putBackPlace, keepingPlace } = (() => {
  const CONTROLS = 'a[href], button, input, select, textarea, summary, [tabindex]';
  const HEADINGS = 'h1, h2, h3';
  const LISTS = 'tbody, ul, ol, [role="list"]';
  const NEIGHBOURS = 3;
  // The values the owner types or chooses, which a redraw leaves alone.
  const OWNER_VALUES = new Set(['value', 'checked']);

  // The last control the owner used in the frame, even once it went or was
  // disabled (a status saving, a dialog's opener drawn again).
  let lastUsed = null;
  // The last click, input or change of a frame control, and that control.
  let lastUse = null;

  function frameControl(element) {
    return element instanceof Element && element.matches(CONTROLS) && element.closest('.shell') ? element : null;
  }

  // --- Finding a control again ---------------------------------------------------

  // The attributes that name a control: its name and data attributes.
  function keyAttributes(control) {
    return [...control.attributes].filter(({ name }) => name === 'name' || name.startsWith('data-'));
  }

  function keySelector(control) {
    const keys = keyAttributes(control);
    if (!keys.length) return '';
    const type = control.getAttribute('type');
    return `${control.localName}${keys.map(({ name, value }) => `[${name}="${CSS.escape(value)}"]`).join('')}`
      + (type === null ? '' : `[type="${CSS.escape(type)}"]`);
  }

  // How to find `control` again in a page drawn afresh.
  function addressOf(control) {
    if (control.id) return { selector: `#${CSS.escape(control.id)}` };
    const key = keySelector(control);
    if (key) return { selector: `.shell ${key}` };
    const scope = control.parentElement?.closest('[id]');
    if (!scope) return null;
    return { scope: scope.id, selector: control.localName, index: [...scope.querySelectorAll(control.localName)].indexOf(control) };
  }

  function find(address) {
    if (!address) return null;
    if (!address.scope) return document.querySelector(address.selector);
    return document.getElementById(address.scope)?.querySelectorAll(address.selector)[address.index] ?? null;
  }

  // The element of `fresh` built for `live`: the same id, or the same name
  // and data attributes, with the same tag and type.
  function twinIn(fresh, live) {
    const selector = live.id ? `#${CSS.escape(live.id)}` : keySelector(live);
    if (!selector) return null;
    const twin = fresh.querySelector(selector);
    const sameKind = twin && twin.localName === live.localName && twin.getAttribute('type') === live.getAttribute('type');
    return sameKind ? twin : null;
  }

  // --- Carrying live elements across a redraw -------------------------------------

  function followAttributes(live, fresh, skipped = new Set()) {
    for (const { name } of [...live.attributes]) {
      if (!skipped.has(name) && !fresh.hasAttribute(name)) live.removeAttribute(name);
    }
    for (const { name, value } of [...fresh.attributes]) {
      if (!skipped.has(name) && live.getAttribute(name) !== value) live.setAttribute(name, value);
    }
  }

  // The control in use takes its twin's attributes and, for a list or a
  // button, its contents; what the owner typed or chose stays.
  function followTwin(control, twin) {
    followAttributes(control, twin, OWNER_VALUES);
    if (control instanceof HTMLInputElement || control instanceof HTMLTextAreaElement) return;
    const chosen = control instanceof HTMLSelectElement ? control.value : null;
    control.replaceChildren(...twin.childNodes);
    if (chosen !== null && [...control.options].some((option) => option.value === chosen)) control.value = chosen;
  }

  // A text field's selection, to be put back; null for other controls.
  function caretOf(control) {
    return typeof control?.selectionStart === 'number'
      ? [control.selectionStart, control.selectionEnd, control.selectionDirection ?? 'none'] : null;
  }

  // `element` and its ancestors up to, not including, `top`.
  function pathFrom(top, element) {
    const path = [];
    for (let node = element; node && node !== top; node = node.parentNode) path.unshift(node);
    return path;
  }

  // Puts the fresh nodes around `freshKept` around `kept` in its place.
  function putAround(kept, freshKept) {
    const before = [];
    for (let node = freshKept.parentNode.firstChild; node !== freshKept; node = node.nextSibling) before.push(node);
    const after = [];
    for (let node = freshKept.nextSibling; node; node = node.nextSibling) after.push(node);
    kept.before(...before);
    kept.after(...after);
  }

  // The same, with the other children of `kept`'s parent gone.
  function spliceAround(parent, kept, freshKept) {
    for (const node of [...parent.childNodes]) if (node !== kept) node.remove();
    putAround(kept, freshKept);
  }

  // Keeps `anchor` in the page while everything around it becomes `fresh`:
  // each of its ancestors below `liveTop` stays, with the attributes of its
  // fresh counterpart and the fresh nodes around it. Only where both paths
  // have the same depth and tags; false, with nothing changed, otherwise.
  function graft(liveTop, freshTop, anchor, twin) {
    const livePath = pathFrom(liveTop, anchor);
    const freshPath = pathFrom(freshTop, twin);
    if (livePath.length !== freshPath.length || livePath[0]?.parentNode !== liveTop) return false;
    if (livePath.some((node, index) => node.localName !== freshPath[index].localName)) return false;
    let liveParent = liveTop;
    livePath.forEach((node, index) => {
      if (node !== anchor) followAttributes(node, freshPath[index]);
      spliceAround(liveParent, node, freshPath[index]);
      liveParent = node;
    });
    return true;
  }

  // What a redraw of `region` ('inside': its children; 'instead': itself)
  // carries across: each element of `kept` it replaces, as it is, and
  // `inUse` (by default the control in use) unless a kept one holds it, its
  // attributes following its twin's. Pairs of [element, follows].
  function carriedAcross(region, where, { kept = [], inUse = controlInUse() } = {}) {
    const replaced = (element) => element?.isConnected
      && (where === 'instead' ? region.contains(element) : region !== element && region.contains(element));
    const carried = kept.filter(replaced).map((element) => [element, false]);
    if (replaced(inUse) && !kept.some((element) => element.contains(inUse))) carried.push([inUse, true]);
    return carried;
  }

  // Puts `fresh` (a fragment) in place of `region`'s children ('inside') or
  // of `region` itself ('instead'), each `carried` element (carriedAcross)
  // going across in place of its twin. The one that holds the focus stays in
  // the page throughout where it can, and has the focus again where not.
  function replaceCarrying(region, fresh, where, carried) {
    const pairs = carried.map(([element, follows]) => [element, twinIn(fresh, element), follows])
      .filter(([, twin]) => twin);
    const focused = document.activeElement;
    const caret = caretOf(focused);
    const anchorPair = pairs.find(([element]) => element.contains(focused));
    for (const [element, twin, follows] of pairs) {
      if (follows) followTwin(element, twin);
      if (element !== anchorPair?.[0]) twin.replaceWith(element);
    }
    if (anchorPair && put(region, fresh, where, anchorPair)) return;
    if (anchorPair) anchorPair[1].replaceWith(anchorPair[0]);
    if (where === 'instead') region.replaceWith(fresh);
    else region.replaceChildren(fresh);
    if (anchorPair && focused.isConnected && focusOn(focused) && caret) focused.setSelectionRange(...caret);
  }

  // Puts `nodes` in place of `parent`'s children, carrying the control in
  // use across as putMarkup does (a paging bar's buttons, built as nodes).
  function replaceChildrenKeeping(parent, nodes) {
    const fresh = document.createDocumentFragment();
    fresh.append(...nodes);
    const carried = carriedAcross(parent, 'inside');
    if (carried.length) replaceCarrying(parent, fresh, 'inside', carried);
    else parent.replaceChildren(fresh);
  }

  // Puts each of `elements` in place of its twin within `root`, as it is.
  function carryInto(root, elements) {
    for (const element of elements) twinIn(root, element)?.replaceWith(element);
  }

  function put(region, fresh, where, [anchor, twin]) {
    if (where !== 'instead') return graft(region, fresh, anchor, twin);
    const top = pathFrom(fresh, twin)[0];
    if (top.localName !== region.localName || (region === anchor && top !== twin)) return false;
    if (region !== anchor && !graft(region, top, anchor, twin)) return false;
    if (region !== anchor) followAttributes(region, top);
    putAround(region, top);
    return true;
  }

  // --- The control in use ------------------------------------------------------------

  document.addEventListener('focusin', (event) => {
    // A control a redraw replaced while it took the focus is not the owner's place.
    if (!event.target.isConnected) return;
    const control = frameControl(event.target);
    if (control) lastUsed = control;
    else if (!(event.target instanceof Element && event.target.closest('dialog'))) lastUsed = null;
  });

  for (const type of ['click', 'input', 'change']) {
    document.addEventListener(type, (event) => {
      const control = frameControl(event.target instanceof Element ? event.target.closest(CONTROLS) : null);
      if (!control) return;
      lastUsed = control;
      lastUse = { event, control };
    }, true);
  }

  // A press beside every control leaves the owner no place to keep.
  document.addEventListener('pointerdown', (event) => {
    if (!(event.target instanceof Element && event.target.closest(`${CONTROLS}, label, dialog`))) lastUsed = null;
  }, true);

  // The frame control the owner is in: the focused one; while its click,
  // input or change is being handled, that event's control (a choice made
  // with the mouse has no focus in some engines); with the focus on the
  // body, the last control used when it went or was disabled.
  function controlInUse() {
    const active = document.activeElement;
    if (!active) return null;
    // An event's phase is 0 once it has been handled.
    if (lastUse?.event.eventPhase) return lastUse.control;
    const focused = frameControl(active);
    if (focused) return focused;
    const lost = lastUsed && (!lastUsed.isConnected || lastUsed.matches(':disabled'));
    return active === document.body && lost ? lastUsed : null;
  }

  // --- The place, and the nearest control that remains ------------------------------

  // The controls named as `control` is (the status of every row), before and
  // after it, in the list it is in.
  function sameControls(control, controls) {
    const key = keySelector(control);
    if (!key || control.id) return { before: [], after: [] };
    const kind = (candidate) => candidate.localName === control.localName
      && candidate.getAttribute('type') === control.getAttribute('type')
      && keyAttributes(candidate).map(({ name }) => name).join() === keyAttributes(control).map(({ name }) => name).join();
    const list = control.closest(`${LISTS}, table, [id]`) ?? document;
    const alike = controls.filter((candidate) => kind(candidate) && list.contains(candidate));
    const at = alike.indexOf(control);
    return { before: alike.slice(0, Math.max(at, 0)).reverse(), after: at < 0 ? [] : alike.slice(at + 1) };
  }

  function headingAbove(control) {
    const headings = [...document.querySelectorAll(`.shell :is(${HEADINGS})`)];
    const above = headings.filter((heading) => heading.compareDocumentPosition(control) & Node.DOCUMENT_POSITION_FOLLOWING);
    return above.at(-1) ?? null;
  }

  // Before a redraw of `scope`: the control in use there, how to find it or
  // the nearest control again, and a text field's caret; null when the
  // owner is in no control of it.
  function placeInUse(scope = document) {
    const control = controlInUse();
    if (!control || (control.isConnected && !scope.contains(control))) return null;
    if (!control.isConnected) return { control, addresses: [addressOf(control)], heading: null, caret: null };
    const controls = [...document.querySelectorAll(`.shell :is(${CONTROLS})`)];
    const { before, after } = sameControls(control, controls);
    const at = controls.indexOf(control);
    const neighbours = [];
    for (let step = 1; at >= 0 && step <= NEIGHBOURS; step += 1) neighbours.push(controls[at - step], controls[at + step]);
    // A row's control that is gone leaves the list's own heading, not
    // whatever control stands beside the list.
    if (control.closest(LISTS)) neighbours.length = 0;
    const heading = headingAbove(control);
    const caret = caretOf(control);
    return {
      control,
      addresses: [control, ...after, ...before, ...neighbours.filter(Boolean)].map(addressOf),
      heading: heading && addressOf(heading),
      caret,
    };
  }

  function focusOn(control) {
    if (!control || control.matches(':disabled') || control.closest('[hidden], [inert]')) return false;
    if (document.activeElement !== control) control.focus({ preventScroll: true });
    return document.activeElement === control;
  }

  // A heading takes the focus when no control near the owner's place remains.
  function focusHeading(heading) {
    if (!heading) return false;
    if (!heading.matches(CONTROLS)) heading.tabIndex = -1;
    return focusOn(heading);
  }

  // After the redraw: the focus on the same control (with its caret when it
  // had to be moved), else on the nearest that remains, never on the body.
  function putBackPlace(place) {
    if (!place) return;
    const { control, caret } = place;
    if (control && lastUsed === control && !control.isConnected) lastUsed = null;
    const wasFocused = control && document.activeElement === control;
    if (control?.isConnected && focusOn(control)) {
      if (!wasFocused && caret) control.setSelectionRange(...caret);
      return;
    }
    for (const [index, address] of place.addresses.entries()) {
      const found = find(address);
      if (!focusOn(found)) continue;
      if (index === 0 && caret && typeof found.selectionStart === 'number') found.setSelectionRange(...caret);
      return;
    }
    if (!focusHeading(find(place.heading))) focusHeading(document.querySelector('#content h1'));
  }

  // Redraws part of the page with `redraw`, the owner's place kept.
  function keepingPlace(scope, redraw) {
    const place = placeInUse(scope);
    redraw();
    putBackPlace(place);
  }

  // A dialog closed while its opener was drawn again gives the focus to the
  // opener as it is now: the browser has none left to give it back to, and
  // leaves the focus in the closed dialog until it drops it to the body.
  // Seen as the dialog's open attribute goes, before the page does more.
  function giveBackOpener(dialog) {
    const active = document.activeElement;
    if (lastUsed && (!active || active === document.body || dialog.contains(active))) {
      putBackPlace({ control: lastUsed, addresses: [addressOf(lastUsed)], heading: null, caret: null });
    }
  }

  if (typeof MutationObserver === 'function' && document.documentElement) {
    new MutationObserver((records) => {
      for (const { target } of records) {
        if (target instanceof HTMLDialogElement && !target.open) giveBackOpener(target);
      }
    }).observe(document.documentElement, { attributes: true, attributeFilter: ['open'], subtree: true });
  }

  return { carriedAcross, replaceCarrying, replaceChildrenKeeping, carryInto, placeInUse, putBackPlace, keepingPlace };
})();
