'use strict';

// Regular customers' QR passes: the pass dialog (paint, print, save as PNG),
// reading a scanned pass into the appointment dialog, and the camera scanner.

let creatingCustomerPass = false;
let cameraSession = 0;
let cameraTimer = 0;

const customerPassDialog = (() => {
  const dialog = document.createElement('dialog');
  dialog.id = 'customer-pass-dialog';
  dialog.className = 'modal customer-pass-dialog';
  document.body.append(dialog);
  return dialog;
})();

const cameraScannerDialog = (() => {
  const dialog = document.createElement('dialog');
  dialog.id = 'camera-scanner';
  dialog.className = 'modal camera-scanner';
  document.body.append(dialog);
  return dialog;
})();

const {
  customerPassPayload, isCustomerPassPayload, openCustomerPass, readCustomerPass, startCustomerScan,
  openCameraScanner, stopCustomerCamera,
} = (() => {
  function customerPassPayload(code) {
    return `ORVANE:CUSTOMER:1:${code}`;
  }

  function isCustomerPassPayload() {
    return false;
  }

  function openCustomerPass() {}

  function readCustomerPass() {
    return false;
  }

  function startCustomerScan() {}

  function openCameraScanner() {}

  function stopCustomerCamera() {}

  return {
    customerPassPayload, isCustomerPassPayload, openCustomerPass, readCustomerPass, startCustomerScan,
    openCameraScanner, stopCustomerCamera,
  };
})();
