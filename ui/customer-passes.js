'use strict';

// Reading a regular customer's QR pass into the appointment dialog: the pass
// payload, the reader every scanner hands its text to, and the camera scanner.

let cameraTimer = 0;

const cameraScannerDialog = pageDialog('camera-scanner', 'modal camera-scanner',
  { 'aria-labelledby': 'camera-scanner-title' }, html`
    <header class="camera-scanner-head">
      <div>
        <p class="eyebrow">QUICK CUSTOMER CHECK-IN</p>
        <h2 id="camera-scanner-title">Scan customer QR</h2>
      </div>
      <button type="button" class="icon-button camera-scanner-close" data-close-camera aria-label="Close camera">×</button>
    </header>
    <div class="camera-stage">
      <video class="camera-video" muted playsinline autoplay></video>
      <div class="camera-guide" aria-hidden="true"></div>
    </div>
    <p class="camera-status" role="status" aria-live="polite"></p>
    <div class="field camera-choice">
      <label for="camera-select">Camera</label>
      <select id="camera-select" aria-label="Choose camera" translate="no"></select>
    </div>
    <p class="camera-note">Point your camera at the customer’s QR pass. Scanning happens on this device.</p>
    <div class="camera-actions">
      <button type="button" class="button secondary" data-retry-camera>Try camera again</button>
    </div>`);

const { customerPassPayload, isCustomerPassPayload, readCustomerPass, startCustomerScan, closeCameraScanner } = (() => {
  let cameraSession = 0;

  const PAYLOAD_PREFIX = 'ORVANE:CUSTOMER:1:';
  // The prefix and a UUID's five groups of hexadecimal digits, letters in any case.
  const PAYLOAD_PATTERN = /^ORVANE:CUSTOMER:1:([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})$/i;

  const PASS_NOT_FOUND = 'Pass not found in this business. Scan a customer QR pass, or open the client directory.';
  const PASS_SELECTED = ' selected. Review the customer details, then choose Next.';
  const OPENING = 'Opening your camera…';
  const HOLD_IN_FRAME = 'Hold the customer QR code inside the frame.';
  const NOT_A_PASS = 'This QR is not a regular customer pass for this business. Try another pass.';
  const NO_CAMERA_ACCESS = 'Camera access is unavailable on this device. Connect a webcam and check camera permissions.';
  const PERMISSION_DENIED = 'Camera permission was denied. Allow camera access for this app in Windows Settings, then try again.';
  const NO_CAMERA = 'No camera found. Connect a webcam and try again.';
  const CAMERA_FAILED = 'Could not start the camera. Close other apps using it and try again.';
  const DENIED_ERRORS = new Set(['NotAllowedError', 'PermissionDeniedError', 'SecurityError']);
  const MISSING_ERRORS = new Set(['NotFoundError', 'DevicesNotFoundError', 'OverconstrainedError']);

  const SCAN_INTERVAL_MS = 250;
  const MAX_FRAME_WIDTH = 800;

  const appointmentDialog = document.getElementById('modal');
  const video = cameraScannerDialog.querySelector('.camera-video');
  const statusLine = cameraScannerDialog.querySelector('.camera-status');
  const cameraSelect = cameraScannerDialog.querySelector('#camera-select');
  // Frames are drawn here, never shown, for the decoder to read.
  const frameCanvas = document.createElement('canvas');
  let frameContext = null;
  let cameraStream = null;

  // --- The payload ------------------------------------------------------------

  function customerPassPayload(code) {
    return `${PAYLOAD_PREFIX}${code}`;
  }

  // The pass code a text carries (lower case), or '' when it is no pass.
  function isCustomerPassPayload(text) {
    const match = PAYLOAD_PATTERN.exec(String(text ?? '').trim());
    return match ? match[1].toLowerCase() : '';
  }

  function readCustomerPass(value) {
    if (!appointmentDialog.open) return false;
    const code = isCustomerPassPayload(value);
    const client = code ? db.clients.find((candidate) => candidate.passCode === code) : undefined;
    const scanStatus = document.getElementById('customer-scan-status');
    if (client?.regular !== true) {
      scanStatus.textContent = PASS_NOT_FOUND;
      return false;
    }
    selectCustomer(client.id);
    scanStatus.textContent = `${client.name}${PASS_SELECTED}`;
    document.getElementById('customer-pass-scan').value = '';
    focusCustomerScanStep();
    return true;
  }

  // --- The camera scanner -------------------------------------------------------

  function showStatus(text) {
    statusLine.textContent = text;
  }

  function stopTracks(stream) {
    for (const track of stream?.getTracks() ?? []) track.stop();
  }

  function stopCustomerCamera() {
    cameraSession += 1;
    clearTimeout(cameraTimer);
    cameraTimer = 0;
    stopTracks(cameraStream);
    cameraStream = null;
    video.pause();
    video.srcObject = null;
  }

  function failureText(error) {
    if (error instanceof DOMException) {
      if (DENIED_ERRORS.has(error.name)) return PERMISSION_DENIED;
      if (MISSING_ERRORS.has(error.name)) return NO_CAMERA;
      return CAMERA_FAILED;
    }
    return String(error?.message || CAMERA_FAILED);
  }

  function fillCameraSelect(devices, stream) {
    const running = stream.getVideoTracks()[0]?.getSettings().deviceId ?? '';
    const cameras = devices.filter((device) => device.kind === 'videoinput');
    cameraSelect.replaceChildren(...cameras.map((camera, index) => {
      const option = new Option(camera.label || `Camera ${index + 1}`, camera.deviceId);
      option.selected = camera.deviceId === running;
      return option;
    }));
  }

  // The pass text in the video's current frame, or null when it shows no code.
  function decodeFrame() {
    if (video.readyState < HTMLMediaElement.HAVE_CURRENT_DATA || !video.videoWidth) return null;
    const scale = Math.min(1, MAX_FRAME_WIDTH / video.videoWidth);
    const width = Math.round(video.videoWidth * scale);
    const height = Math.round(video.videoHeight * scale);
    if (frameCanvas.width !== width || frameCanvas.height !== height) {
      frameCanvas.width = width;
      frameCanvas.height = height;
    }
    frameContext ??= frameCanvas.getContext('2d', { willReadFrequently: true });
    frameContext.drawImage(video, 0, 0, width, height);
    const pixels = frameContext.getImageData(0, 0, width, height);
    return jsQR(pixels.data, width, height, { inversionAttempts: 'attemptBoth' })?.data ?? null;
  }

  // One scan, and the next 250 ms after it ends, while this camera runs.
  function scanFrame(session) {
    cameraTimer = 0;
    if (session !== cameraSession || !cameraScannerDialog.open) return;
    const text = decodeFrame();
    if (text !== null) {
      if (readCustomerPass(text)) {
        cameraScannerDialog.close();
        // Closing gave the focus back to the scan button; the pass is read, so Next is the way on.
        focusCustomerScanStep();
        return;
      }
      showStatus(NOT_A_PASS);
    }
    cameraTimer = setTimeout(() => scanFrame(session), SCAN_INTERVAL_MS);
  }

  async function openCameraScanner(deviceId) {
    if (!appointmentDialog.open) return;
    stopCustomerCamera();
    const session = cameraSession;
    const current = () => session === cameraSession && cameraScannerDialog.open;
    if (!cameraScannerDialog.open) cameraScannerDialog.showModal();
    showStatus(OPENING);
    let stream = null;
    try {
      if (!navigator.mediaDevices?.getUserMedia) throw new Error(NO_CAMERA_ACCESS);
      const wanted = deviceId ? { deviceId: { exact: deviceId } } : { facingMode: { ideal: 'environment' } };
      stream = await navigator.mediaDevices.getUserMedia({ video: wanted, audio: false });
      if (!current()) {
        stopTracks(stream);
        return;
      }
      cameraStream = stream;
      video.muted = true;
      video.srcObject = stream;
      await video.play();
      const devices = await navigator.mediaDevices.enumerateDevices();
      if (session !== cameraSession) return;
      fillCameraSelect(devices, stream);
      showStatus(HOLD_IN_FRAME);
      scanFrame(session);
    } catch (error) {
      if (session !== cameraSession) return;
      stopTracks(stream);
      cameraStream = null;
      video.srcObject = null;
      showStatus(failureText(error));
    }
  }

  function startCustomerScan() {
    openCameraScanner();
  }

  // --- Events -------------------------------------------------------------------

  document.getElementById('start-customer-scan').addEventListener('click', startCustomerScan);
  cameraScannerDialog.querySelector('[data-close-camera]').addEventListener('click', () => cameraScannerDialog.close());
  cameraScannerDialog.querySelector('[data-retry-camera]').addEventListener('click', () => openCameraScanner());
  cameraSelect.addEventListener('change', () => openCameraScanner(cameraSelect.value));
  // The camera runs only while the scanner is open, and the scanner only over the appointment dialog.
  // A close event comes a task later, when the dialog may be open again: then it is not closed.
  cameraScannerDialog.addEventListener('close', () => {
    if (!cameraScannerDialog.open) stopCustomerCamera();
  });
  appointmentDialog.addEventListener('close', () => {
    if (!appointmentDialog.open && cameraScannerDialog.open) cameraScannerDialog.close();
  });
  window.addEventListener('pagehide', stopCustomerCamera);

  // Closing the scanner stops the camera.
  function closeCameraScanner() {
    if (cameraScannerDialog.open) cameraScannerDialog.close();
  }

  return { customerPassPayload, isCustomerPassPayload, readCustomerPass, startCustomerScan, closeCameraScanner };
})();
