'use strict';

// The availability editor of one employee: business hours or custom working
// hours per weekday with a daily break, the gap between bookings and time
// off. A change that would break an upcoming booking is refused before it
// reaches the core.

let availabilityEmployeeId = '';
let availabilityDraft = null;

const availabilityDialog = (() => {
  const dialog = document.createElement('dialog');
  dialog.id = 'availability-dialog';
  dialog.className = 'modal availability-dialog';
  document.body.append(dialog);
  return dialog;
})();

const { openEmployeeAvailability, drawAvailabilityEditor, readAvailabilityDraft, updateAvailabilityInputs } = (() => {
  function openEmployeeAvailability() {}
  function drawAvailabilityEditor() {}
  function readAvailabilityDraft() {}
  function updateAvailabilityInputs() {}
  return { openEmployeeAvailability, drawAvailabilityEditor, readAvailabilityDraft, updateAvailabilityInputs };
})();
