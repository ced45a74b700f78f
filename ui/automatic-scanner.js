'use strict';

// A pass read by a keyboard-mode scanner (a rapid burst of keys) or pasted
// while the appointment dialog is open.
//
// A scanner types into whatever field has the focus, so every key of a burst
// reaches that field as usual until the burst as a whole reads as a pass;
// then the field, the rest of the form and the selected client get back what
// they held before the burst, and the pass is read.

const { resetAutomaticScanner } = (() => {
  let scanBuffer = '';
  let scanLastKey = 0;
  let scanCompletedAt = 0;
  let scanTarget = null;
  let scanOriginalValue = '';
  let scanOriginalClient = '';
  let scanOriginalFields = [];

  // Scanners type far faster than people; a longer gap ends the burst.
  const BURST_GAP_MS = 120;
  const BUFFER_LENGTH = 80;
  // The scanner's own Enter after the payload must not move the form on.
  const CLOSING_ENTER_MS = 500;
  // A scanner presses Shift for every capital and colon of the payload; the
  // press itself types nothing and must not break the burst.
  const NEUTRAL_KEYS = new Set(['Shift', 'CapsLock']);

  const appointmentDialog = document.getElementById('modal');
  const appointmentForm = document.getElementById('appointment-form');
  // Typing a name forgets the chosen client and folds the address away; a
  // burst undone puts the fold back as it was too.
  let scanOriginalFolds = [];

  function resetAutomaticScanner() {
    scanBuffer = '';
    scanLastKey = 0;
    scanCompletedAt = 0;
    scanTarget = null;
    scanOriginalValue = '';
    scanOriginalClient = '';
    scanOriginalFields = [];
    scanOriginalFolds = [];
  }

  const isField = (element) => element instanceof HTMLInputElement || element instanceof HTMLSelectElement
    || element instanceof HTMLTextAreaElement;

  // The appointment dialog is open and nothing covers it. A dialog opened
  // above it takes the focus, so an event aimed inside it means it is on top
  // even when some other dialog stands open beneath.
  function appointmentDialogOnTop(target) {
    if (!appointmentDialog.open) return false;
    const others = [...document.querySelectorAll('dialog[open]')].filter((open) => open !== appointmentDialog);
    return others.length === 0 || (target instanceof Node && appointmentDialog.contains(target));
  }

  function swallow(event) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }

  function startBurst(target) {
    scanBuffer = '';
    scanTarget = target;
    scanOriginalValue = isField(target) ? target.value : '';
    scanOriginalClient = selectedClientId;
    scanOriginalFields = [...appointmentForm.querySelectorAll('input, select, textarea')]
      .map((field) => [field, field.value]);
    scanOriginalFolds = [...appointmentForm.querySelectorAll('details')].map((fold) => [fold, fold.open]);
  }

  function restoreBeforeBurst() {
    if (isField(scanTarget) && scanTarget.value !== scanOriginalValue) scanTarget.value = scanOriginalValue;
    for (const [field, value] of scanOriginalFields) {
      if (field.value !== value) field.value = value;
    }
    for (const [fold, open] of scanOriginalFolds) fold.open = open;
    setSelectedClientId(scanOriginalClient);
  }

  function onKeyDown(event) {
    if (!appointmentDialogOnTop(event.target)) {
      resetAutomaticScanner();
      return;
    }
    // When the key was pressed, not when a busy page got to it: the gaps
    // between a scanner's keys are what tell a burst from typing.
    const now = event.timeStamp;
    if (event.key === 'Enter' && scanCompletedAt !== 0 && now - scanCompletedAt < CLOSING_ENTER_MS) {
      swallow(event);
      return;
    }
    if (NEUTRAL_KEYS.has(event.key) && !event.ctrlKey && !event.altKey && !event.metaKey) return;
    if (event.ctrlKey || event.altKey || event.metaKey || event.isComposing || event.repeat
      || [...event.key].length !== 1) {
      scanBuffer = '';
      return;
    }
    if (!scanBuffer || now - scanLastKey > BURST_GAP_MS || event.target !== scanTarget) startBurst(event.target);
    scanLastKey = now;
    scanBuffer = (scanBuffer + event.key).slice(-BUFFER_LENGTH);
    if (!isCustomerPassPayload(scanBuffer)) return;

    swallow(event);
    restoreBeforeBurst();
    readCustomerPass(scanBuffer);
    scanBuffer = '';
    scanCompletedAt = now;
  }

  function onPaste(event) {
    if (!appointmentDialogOnTop(event.target)) return;
    const text = event.clipboardData?.getData('text') ?? '';
    if (!isCustomerPassPayload(text)) return;
    swallow(event);
    resetAutomaticScanner();
    readCustomerPass(text);
    scanCompletedAt = performance.now();
  }

  document.addEventListener('keydown', onKeyDown, true);
  document.addEventListener('paste', onPaste, true);

  return { resetAutomaticScanner };
})();
