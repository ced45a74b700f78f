'use strict';

// Reading a regular customer's QR pass into the appointment dialog: the pass
// payload, the reader every scanner hands its text to, and the camera scanner.

let cameraSession = 0;
let cameraTimer = 0;

const cameraScannerDialog = (() => {
  const dialog = document.createElement('dialog');
  dialog.id = 'camera-scanner';
  dialog.className = 'modal camera-scanner';
  document.body.append(dialog);
  return dialog;
})();

const {
  customerPassPayload, isCustomerPassPayload, readCustomerPass, startCustomerScan, openCameraScanner,
  stopCustomerCamera,
} = (() => {
  function customerPassPayload(code) {
    return `ORVANE:CUSTOMER:1:${code}`;
  }

  function isCustomerPassPayload() {
    return false;
  }

  function readCustomerPass() {
    return false;
  }

  function startCustomerScan() {}

  function openCameraScanner() {}

  function stopCustomerCamera() {}

  return {
    customerPassPayload, isCustomerPassPayload, readCustomerPass, startCustomerScan, openCameraScanner,
    stopCustomerCamera,
  };
})();
