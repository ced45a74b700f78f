'use strict';

// A pass read by a keyboard-mode scanner (a rapid burst of keys) or pasted
// while the appointment dialog is open.

let scanBuffer = '';
let scanLastKey = 0;
let scanCompletedAt = 0;
let scanTarget = null;
let scanOriginalValue = '';
let scanOriginalClient = '';
let scanOriginalFields = [];

const { resetAutomaticScanner } = (() => {
  function resetAutomaticScanner() {
    scanBuffer = '';
    scanLastKey = 0;
    scanTarget = null;
    scanOriginalValue = '';
    scanOriginalClient = '';
    scanOriginalFields = [];
  }

  return { resetAutomaticScanner };
})();
