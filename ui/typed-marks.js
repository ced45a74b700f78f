'use strict';

// What the owner typed or chose and the page has not taken. A field the owner
// changed is marked until the page takes its value (its own handlers drew the
// page again, `valueTaken`, a dialog read the form into its draft), saves it
// (`saveBegins` at submit, `formSaved`) or clears it (a form's reset, a
// sign-out). A redraw keeps a marked value (keyed-redraw.js) and shows the
// page's value everywhere else.

const {
  valueTyped, valueChosen, valueTaken, keyedIn, formTaken, saveBegins, formSaved, formHasEdits,
  forgetTypedMarks, marksWithin, pruneTypedMarks, fieldInHandling, handledFieldRedrawn,
} = (() => {
  const VALUE_FIELDS = 'input, select, textarea';
  // Fields typed a part at a time.
  const PART_TYPED = new Set(['date', 'month', 'week', 'time', 'datetime-local', 'number']);
  // Keys that type nothing into a field.
  const NO_ENTRY_KEYS = new Set(['Tab', 'Shift', 'Control', 'Alt', 'Meta', 'Escape', 'Enter', 'CapsLock']);

  const state = {
    // Field → { stamp of the owner's last change, whether keys typed it }.
    marks: new Map(),
    // Form → the stamp at which its save began.
    saveStamps: new WeakMap(),
    clock: 0,
    // The field whose input or change is being handled, its event, and
    // whether the page was drawn again meanwhile. A redraw by the page's own
    // handlers takes the field's value; one before them (another control's
    // value taken first) keeps it, and the page has taken it once every
    // handler has run.
    handling: null,
  };

  function markTyped(field, byKeys) {
    if (!(field instanceof Element && field.matches(VALUE_FIELDS))) return;
    const keyed = byKeys || Boolean(state.marks.get(field)?.keyed);
    state.marks.set(field, { stamp: ++state.clock, keyed });
  }

  // A field a redraw removed is forgotten. Only once a redraw is over: in
  // the middle of one, a field may be lifted out for a moment.
  function pruneTypedMarks() {
    for (const field of state.marks.keys()) if (!field.isConnected) state.marks.delete(field);
  }

  // Whether `element` holds a marked field.
  function marksWithin(element) {
    for (const field of state.marks.keys()) if (element.contains(field)) return true;
    return false;
  }

  // The owner chose the field's value with a control of its own (a colour
  // swatch, "Remove photo").
  function valueChosen(field) {
    markTyped(field, false);
  }

  // The page took, saved or cleared the field's value: redraws show the page's.
  function valueTaken(field) {
    state.marks.delete(field);
  }

  function valueTyped(field) {
    return state.marks.has(field);
  }

  // Whether keys typed into the field since the page last took its value
  // (a date picked in its picker was not keyed in).
  function keyedIn(field) {
    return Boolean(state.marks.get(field)?.keyed);
  }

  // The page read every value of `form` into its own state (a dialog's draft):
  // redraws show the page's values.
  function formTaken(form) {
    for (const field of form.querySelectorAll(VALUE_FIELDS)) state.marks.delete(field);
  }

  // A save of `form` begins: what the owner changes from here on stays theirs.
  function saveBegins(form) {
    state.saveStamps.set(form, state.clock);
  }

  // The save went through: the values it took are the page's; a field changed
  // since it began stays as typed, and the form then holds unsaved changes.
  function formSaved(form) {
    const stamp = state.saveStamps.get(form) ?? state.clock;
    state.saveStamps.delete(form);
    for (const field of form.querySelectorAll(VALUE_FIELDS)) {
      if ((state.marks.get(field)?.stamp ?? Infinity) <= stamp) state.marks.delete(field);
    }
  }

  // Whether the form holds what the owner changed and has not saved.
  function formHasEdits(form) {
    return [...form.querySelectorAll(VALUE_FIELDS)].some(valueTyped);
  }

  // At sign-out: nothing typed in the last workspace is kept, nor its fields.
  function forgetTypedMarks() {
    state.marks.clear();
    state.handling = null;
  }

  // The field whose input or change is being handled, if any.
  function fieldInHandling() {
    return state.handling?.field ?? null;
  }

  // A redraw met `field` while its input or change is being handled: by the
  // page's own handlers it takes the value at once, otherwise once every
  // handler has run.
  function handledFieldRedrawn(field) {
    const handling = state.handling;
    if (handling?.field !== field) return;
    handling.redrawn = true;
    if (handling.event.eventPhase !== handling.event.CAPTURING_PHASE) valueTaken(field);
  }

  // Every change of a field's value comes with an input event; a text field's
  // change at leaving it only confirms what its input events brought.
  for (const type of ['input', 'change']) {
    document.addEventListener(type, (event) => {
      if (type === 'input') markTyped(event.target, false);
      state.handling = { field: event.target, event, redrawn: false };
    }, true);
    window.addEventListener(type, () => {
      if (state.handling?.redrawn) valueTaken(state.handling.field);
      state.handling = null;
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
    for (const field of event.target.querySelectorAll?.(VALUE_FIELDS) ?? []) state.marks.delete(field);
  }, true);

  return {
    valueTyped, valueChosen, valueTaken, keyedIn, formTaken, saveBegins, formSaved, formHasEdits,
    forgetTypedMarks, marksWithin, pruneTypedMarks, fieldInHandling, handledFieldRedrawn,
  };
})();
