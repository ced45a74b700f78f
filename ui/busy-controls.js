'use strict';

// Work on its way: a save, an export, a restore, a call to the updater. The
// control that does it is marked busy (aria-busy, shown as waiting) instead
// of disabled: it keeps the owner's focus, and keys, clicks and input on it
// do nothing until the work answers (Tab and Shift still let the owner leave
// it). The same work is never begun twice at once, Escape in the dialog it
// began in waits while it runs, and its answer asks `sameForm()` before it
// touches the form it began from. Pages keep no flag of their own for this.

// What the owner can reach, and what holds a value (the redraw's too).
const CONTROLS = 'a[href], button, input, select, textarea, summary, [tabindex]';
const VALUE_FIELDS = 'input, select, textarea';

const { beginWork, isWorking, isBusy, formOpened } = (() => {
  const LEAVING_KEYS = new Set(['Tab', 'Shift']);
  const BLOCKED = ['keydown', 'keypress', 'beforeinput', 'input', 'change', 'pointerdown', 'mousedown', 'click'];

  // Task → its work on its way.
  const works = new Map();
  // Form → how many times it was opened afresh.
  const openings = new WeakMap();

  // Whether `element` is a control marked busy.
  function isBusy(element) {
    return element instanceof Element && element.getAttribute('aria-busy') === 'true' && element.matches(CONTROLS);
  }

  // Whether another work on its way holds `element` busy (a save and a
  // photo's read share the submit button).
  function stillBusy(element) {
    for (const work of works.values()) if (work.busy.includes(element)) return true;
    return false;
  }

  // Whether the work `task` names is on its way.
  function isWorking(task) {
    return works.has(task);
  }

  // `form` is shown afresh (a dialog opened anew): the answer of a work begun
  // before is no longer its business.
  function formOpened(form) {
    openings.set(form, (openings.get(form) ?? 0) + 1);
  }

  // Begins work by `control` (null for work no control started), or null
  // when the same work is already on its way: a second press is ignored.
  //   task:  what must not run twice at once (the control itself by default;
  //          a name where the work outlives the control, as a redrawn one)
  //   also:  further controls busy with it
  //   form:  the form it saves, for `sameForm()`
  //   dialog: Escape in it waits while the control is shown
  // `end()` ends it and frees its controls.
  function beginWork(control, { task = control, also = [], form = null, dialog = null } = {}) {
    if (works.has(task)) return null;
    const busy = [control, ...also].filter(Boolean);
    for (const element of busy) element.setAttribute('aria-busy', 'true');
    const opening = form ? openings.get(form) : undefined;
    const work = {
      control,
      dialog,
      busy,
      sameForm: () => !form || openings.get(form) === opening,
      end() {
        if (works.get(task) !== work) return;
        works.delete(task);
        for (const element of busy) if (!stillBusy(element)) element.removeAttribute('aria-busy');
      },
    };
    works.set(task, work);
    return work;
  }

  for (const type of BLOCKED) {
    document.addEventListener(type, (event) => {
      const busy = event.target instanceof Element && event.target.closest('[aria-busy="true"]');
      if (!isBusy(busy) || LEAVING_KEYS.has(event.key)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    }, true);
  }

  // Escape leaves a dialog open while it shows a control at work: the owner
  // sees how the work answered. (A form the dialog no longer shows, opened
  // over by another, lets it close.)
  function escapeWaits(dialog) {
    for (const work of works.values()) {
      if (work.dialog === dialog && (!work.control || work.control.checkVisibility())) return true;
    }
    return false;
  }

  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || !(event.target instanceof Element)) return;
    const dialog = event.target.closest('dialog');
    if (dialog && escapeWaits(dialog)) event.preventDefault();
  }, true);
  // Any other request to close it (a cancel) waits the same way.
  document.addEventListener('cancel', (event) => {
    if (escapeWaits(event.target)) event.preventDefault();
  }, true);

  return { beginWork, isWorking, isBusy, formOpened };
})();
