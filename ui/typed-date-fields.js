'use strict';

// Date, month and year fields whose change draws the page again. Keys change
// a date a part at a time, and each part that completes it fires `change`:
// following each would draw the page under the owner's keys; a year's change
// comes as the owner leaves it, and a redraw then would pull the focus back.
// So a typed value is taken when the owner presses Enter or leaves the field,
// once the focus has landed where it went; one chosen in the picker or with
// the mouse, with no key, at once.
// A date left unfinished, past the year 9999 or outside the field's bounds,
// or emptied where a date is needed, goes back to the one in force; a whole one is judged by the page
// that takes it. Whether keys typed into a field is its owner's mark
// (typed-marks.js), cleared as the value is taken or put back.

const { followDateField } = (() => {
  // Field id → { inForce(), take(value), optional, judged }.
  const followed = new Map();
  // A field the focus has left, whose date is taken once the focus has landed.
  let left = null;
  let pointerDown = false;

  // `rule.inForce()` gives the date in force, `rule.take(value)` takes a new
  // one; an `optional` field may be emptied; a `judged` field's page judges
  // any value typed whole, outside the field's bounds too, and says why it
  // refuses one.
  function followDateField(id, rule) {
    followed.set(id, rule);
  }

  function isFollowed(target) {
    return target instanceof HTMLInputElement && followed.has(target.id);
  }

  // A date or month as the pages keep them: a year of four digits. The
  // field takes longer years, which no page can show or order as text.
  const PAGE_FORMS = { date: /^\d{4}-\d{2}-\d{2}$/, month: /^\d{4}-\d{2}$/ };

  // Unfinished, or outside the field's own bounds where the page does not
  // judge them itself.
  function unfinished(field, judged) {
    const form = PAGE_FORMS[field.type];
    const { badInput, rangeUnderflow, rangeOverflow, stepMismatch } = field.validity;
    return badInput || (!judged && (rangeUnderflow || rangeOverflow || stepMismatch))
      || (field.value !== '' && form !== undefined && !form.test(field.value));
  }

  function settle(field) {
    valueTaken(field);
    const { inForce, take, optional, judged } = followed.get(field.id);
    const value = field.value;
    if (unfinished(field, judged) || (!value && !optional)) field.value = inForce();
    else if (value !== inForce()) take(value);
  }

  function settleLeft() {
    const field = left;
    left = null;
    if (field?.isConnected) settle(field);
  }

  // Taken when the focus lands on another control (a press of the pointer:
  // just before its click acts), or nowhere, after the leaving is done.
  function leave(field) {
    left = field;
    if (!pointerDown) setTimeout(settleLeft);
  }

  document.addEventListener('keydown', (event) => {
    const field = event.target;
    if (!isFollowed(field)) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      settle(field);
    }
  });

  document.addEventListener('change', (event) => {
    const field = event.target;
    if (!isFollowed(field) || keyedIn(field)) return;
    if (document.activeElement === field) settle(field);
    else leave(field);
  });

  document.addEventListener('focusout', (event) => {
    if (isFollowed(event.target) && keyedIn(event.target)) leave(event.target);
  });

  document.addEventListener('focusin', () => {
    if (left && !pointerDown) settleLeft();
  });

  document.addEventListener('pointerdown', () => { pointerDown = true; }, true);
  for (const type of ['pointerup', 'pointercancel']) {
    document.addEventListener(type, () => {
      pointerDown = false;
      if (left) setTimeout(settleLeft);
    }, true);
  }
  // Whatever the owner does next in another control takes the date first:
  // a click just before it acts, a choice or a key before its own redraw
  // (not at `input`, whose redraw would leave the `change` after it nowhere
  // to go). A press whose release never comes (a list or menu opened on it)
  // leaves nothing waiting.
  for (const type of ['click', 'change', 'keydown']) {
    document.addEventListener(type, (event) => {
      if (type === 'keydown') pointerDown = false;
      if (left && event.target !== left) settleLeft();
    }, true);
  }

  return { followDateField };
})();
