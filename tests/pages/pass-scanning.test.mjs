// Reading a regular customer's QR pass into the appointment dialog, in the
// browser against the real core: a keyboard-mode scanner's burst of keys, a
// paste, and the camera scanner fed by Chromium's fake camera with a pass
// painted by the QR encoder the pages use. Screenshots of step one after a
// pass was read and of the scanner go to the run's output.

import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, describe } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchTestBrowser, PATIENCE_MS } from './support/browser.mjs';
import { BookingDocument } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { openWorkspace, photograph } from './support/workspace-page.mjs';

const QR_ENCODER = fileURLToPath(new URL('../../node_modules/qrcode-generator/qrcode.js', import.meta.url));

const NIMALI_CODE = '3f2b8c1e-9a4d-4e7b-8c2a-1d5e6f7a8b9c';
const KAMAL_CODE = '0b7e6c5d-4a3f-4e2d-9c1b-a0f9e8d7c6b5';
const RUVINI_CODE = 'c4d3e2f1-a0b9-4c8d-8e7f-6a5b4c3d2e1f';
const UNKNOWN_CODE = '11111111-2222-4333-8444-555555555555';
const payload = (code) => `ORVANE:CUSTOMER:1:${code}`;

const INVITATION = 'Use Scan customer QR to open your camera, or enter a new customer’s details below.';
const NOT_FOUND = 'Pass not found in this business. Scan a customer QR pass, or open the client directory.';
const selected = (name) => `${name} selected. Review the customer details, then choose Next.`;
const NOT_A_PASS = 'This QR is not a regular customer pass for this business. Try another pass.';
const NO_CAMERA_TEXTS = [
  'Camera permission was denied. Allow camera access for this app in Windows Settings, then try again.',
  'No camera found. Connect a webcam and try again.',
];

// Nimali and Ruvini are regular customers with passes; Kamal's pass is from
// before he stopped being a regular one.
const passDocument = () => new BookingDocument()
  .service({ name: 'Haircut', duration: 45, price: 2500 })
  .client({
    name: 'Nimali Silva', phone: '0771234567', regular: true, passCode: NIMALI_CODE, nic: '901234567V',
    gender: 'female', city: 'Kandy',
  })
  .client({ name: 'Kamal Fernando', phone: '0719876543', passCode: KAMAL_CODE })
  .client({ name: 'Ruvini Perera', phone: '0765554433', regular: true, passCode: RUVINI_CODE, gender: 'other' })
  .build();

async function openNewAppointment(page) {
  await page.evaluate(() => openAppointment());
  await page.waitForSelector('#modal[open]');
}

// Everything the appointment form holds, and the client it is for.
function formState(page) {
  return page.evaluate(() => ({
    client: selectedClientId,
    addressShown: document.getElementById('customer-address').open,
    fields: [...document.querySelectorAll('#appointment-form :is(input, select, textarea)')]
      .map((field) => `${field.name || field.id}=${field.type === 'radio' ? field.checked : field.value}`),
  }));
}

const scanStatus = (page) => page.textContent('#customer-scan-status');

// The status line once it reads `text`: on a busy machine the page may still
// be working through a burst's keys when their dispatch has been answered.
async function scanStatusBecomes(page, text) {
  await page.waitForFunction((expected) => document.getElementById('customer-scan-status').textContent === expected,
    text, { timeout: PATIENCE_MS }).catch(() => {});
  return scanStatus(page);
}

// Where the dialog stands: the step shown and whether Next has the focus.
const stepState = (page) => page.evaluate(() => ({
  step: appointmentStep,
  stepOneShown: !document.querySelector('#appointment-form [data-step="1"]').hidden,
  nextFocused: document.activeElement?.matches('#appointment-form [data-next-step]') === true,
}));

const STEP_ONE_NEXT = { step: 1, stepOneShown: true, nextFocused: true };

const ENTER = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r', unmodifiedText: '\r' };

// Types `text` (then Enter, when asked) as a keyboard-mode scanner does: real
// key presses that type into the focused field, one millisecond apart. The
// page times a burst by when each key was pressed (the event's time stamp);
// keys sent from here reach a busy page late and carry the time they arrived,
// so while the burst is typed each key event reads the time its key would
// have been pressed by a scanner. A later burst starts from the page's clock
// again, so a real pause between two bursts stays a pause.
const KEY_SPACING_MS = 1;

async function typeBurst(page, text, { enter = false } = {}) {
  const keys = [...text].map((character) => ({ key: character, text: character, unmodifiedText: character }));
  if (enter) keys.push(ENTER);
  await page.evaluate((spacing) => {
    const stamps = new WeakMap();
    let pressed = performance.now();
    Object.defineProperty(KeyboardEvent.prototype, 'timeStamp', {
      configurable: true,
      get() {
        if (!stamps.has(this)) {
          stamps.set(this, pressed);
          pressed += spacing;
        }
        return stamps.get(this);
      },
    });
  }, KEY_SPACING_MS);
  const session = await page.context().newCDPSession(page);
  try {
    for (const key of keys) {
      await session.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
      await session.send('Input.dispatchKeyEvent', { type: 'keyUp', key: key.key, code: key.code });
    }
  } finally {
    await session.detach();
    await page.evaluate(() => { delete KeyboardEvent.prototype.timeStamp; });
  }
}

describe('a pass read from the keyboard or a paste', () => {
  const browser = useBrowser();

  browser.test('a scanner burst selects the customer and leaves no trace; slow, covered and unknown ones do not',
    async ({ desktop, openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await openNewAppointment(page);
      assert.equal(await scanStatus(page), INVITATION);
      assert.equal(await page.isVisible('#start-customer-scan'), true);

      // A burst into the name field, where something was typed already.
      await page.fill('#appointment-client', 'Ann');
      await page.fill('#appointment-contact', '0700000000');
      const before = await formState(page);
      await page.focus('#appointment-client');
      await typeBurst(page, payload(NIMALI_CODE), { enter: true });
      assert.equal(await scanStatusBecomes(page, selected('Nimali Silva')), selected('Nimali Silva'));
      assert.deepEqual(await stepState(page), STEP_ONE_NEXT, 'the Enter after the burst does nothing');
      const chosen = await formState(page);
      assert.equal(chosen.client, 'c1');
      const values = Object.fromEntries(chosen.fields.map((entry) => entry.split(/=(.*)/s, 2)));
      assert.deepEqual([values.client, values.contact, values.nic, values.gender, values.city],
        ['Nimali Silva', '0771234567', '901234567V', 'female', 'Kandy']);
      const untouched = (state) => state.fields.filter((entry) => !/^(client|contact|email|nic|gender|address|city|postal)/
        .test(entry));
      assert.deepEqual(untouched(chosen), untouched(before), 'the rest of the form is as it was');
      assert.equal(await page.inputValue('#customer-pass-scan'), '');
      await photograph(page, screenshot, 'pass-read-step-one');

      // Refused passes, typed where a burst changes most: into the name field
      // (which forgets the chosen client as it is typed in) and the phone.
      // Every field and the chosen client come back exactly.
      for (const [code, field] of [[KAMAL_CODE, '#appointment-client'], [UNKNOWN_CODE, '#appointment-contact']]) {
        const held = await formState(page);
        await page.focus(field);
        await typeBurst(page, payload(code));
        assert.equal(await scanStatus(page), NOT_FOUND, code);
        assert.deepEqual(await formState(page), held, code);
      }

      // A pause of more than 120 ms between two keys: no scan, the text stays.
      await page.fill('#appointment-email', '');
      await page.focus('#appointment-email');
      const slow = payload(RUVINI_CODE);
      await typeBurst(page, slow.slice(0, 20));
      await page.waitForTimeout(250);
      await typeBurst(page, slow.slice(20));
      assert.equal(await page.inputValue('#appointment-email'), slow);
      assert.equal(await page.evaluate(() => selectedClientId), 'c1');
      assert.equal(await scanStatus(page), NOT_FOUND);
      await page.fill('#appointment-email', '');

      // The camera scanner above the dialog (no camera in this browser): a
      // burst into it is not a scan.
      await page.click('#start-customer-scan');
      await page.waitForSelector('#camera-scanner[open]');
      await page.waitForFunction((texts) => texts.includes(document.querySelector('.camera-status').textContent),
        NO_CAMERA_TEXTS);
      const covered = await formState(page);
      await typeBurst(page, payload(RUVINI_CODE));
      assert.deepEqual(await formState(page), covered);
      assert.equal(await scanStatus(page), NOT_FOUND);
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(() => cameraScannerDialog.open), false);
      assert.equal(await page.evaluate(() => document.getElementById('modal').open), true);

      // A paste of a pass (spaces around, lower case) selects; any other
      // paste goes into the field.
      await desktop.context.grantPermissions(['clipboard-read', 'clipboard-write']);
      const paste = async (field, text) => {
        await page.focus(field);
        await page.evaluate((value) => navigator.clipboard.writeText(value), text);
        await page.keyboard.press('Control+V');
      };
      await paste('#appointment-email', `  ${payload(RUVINI_CODE).toLowerCase()}\n`);
      await page.waitForFunction(() => selectedClientId === 'c3');
      assert.equal(await scanStatusBecomes(page, selected('Ruvini Perera')), selected('Ruvini Perera'));
      assert.equal(await page.inputValue('#appointment-email'), '');
      assert.equal(await page.inputValue('#appointment-client'), 'Ruvini Perera');
      assert.deepEqual(await stepState(page), STEP_ONE_NEXT);
      await paste('#appointment-email', 'ruvini@example.com');
      assert.equal(await page.inputValue('#appointment-email'), 'ruvini@example.com');
      await paste('#appointment-nic', payload(KAMAL_CODE));
      assert.equal(await scanStatus(page), NOT_FOUND);
      assert.equal(await page.inputValue('#appointment-nic'), '');

      // Closed dialog: nothing is read.
      await page.evaluate(() => document.getElementById('modal').close());
      assert.equal(await page.evaluate((text) => readCustomerPass(text), payload(NIMALI_CODE)), false);
      assert.deepEqual(problems, []);
    }, { document: passDocument() });
});

// --- The camera -----------------------------------------------------------------

const FRAME_WIDTH = 640;
const FRAME_HEIGHT = 480;

// The RGBA pixels of a camera frame showing `text` as a QR code, painted in a
// page by the pages' own encoder, black modules on white.
async function paintedCode(text) {
  const painter = await launchTestBrowser();
  try {
    const page = await painter.newPage();
    await page.setContent(`<canvas width="${FRAME_WIDTH}" height="${FRAME_HEIGHT}"></canvas>`);
    await page.addScriptTag({ path: QR_ENCODER });
    const base64 = await page.evaluate((value) => {
      const code = qrcode(0, 'M');
      code.addData(value, 'Byte');
      code.make();
      const canvas = document.querySelector('canvas');
      const context = canvas.getContext('2d');
      context.fillStyle = '#ffffff';
      context.fillRect(0, 0, canvas.width, canvas.height);
      const modules = code.getModuleCount();
      const cell = Math.floor(canvas.height / (modules + 8));
      const left = Math.floor((canvas.width - modules * cell) / 2);
      const top = Math.floor((canvas.height - modules * cell) / 2);
      context.fillStyle = '#000000';
      for (let row = 0; row < modules; row += 1) {
        for (let column = 0; column < modules; column += 1) {
          if (code.isDark(row, column)) context.fillRect(left + column * cell, top + row * cell, cell, cell);
        }
      }
      const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
      let binary = '';
      for (let start = 0; start < data.length; start += 0x8000) {
        binary += String.fromCharCode(...data.subarray(start, start + 0x8000));
      }
      return btoa(binary);
    }, text);
    return Buffer.from(base64, 'base64');
  } finally {
    await painter.close();
  }
}

// A YUV4MPEG2 stream (4:2:0, full-range) of a few identical frames.
function y4mOf(rgba, width, height, frames = 3) {
  const luma = Buffer.alloc(width * height);
  const blue = Buffer.alloc((width / 2) * (height / 2));
  const red = Buffer.alloc(blue.length);
  const clamp = (value) => Math.max(0, Math.min(255, Math.round(value)));
  for (let index = 0; index < width * height; index += 1) {
    const [r, g, b] = rgba.subarray(index * 4, index * 4 + 3);
    luma[index] = clamp(0.299 * r + 0.587 * g + 0.114 * b);
  }
  for (let y = 0; y < height / 2; y += 1) {
    for (let x = 0; x < width / 2; x += 1) {
      let [r, g, b] = [0, 0, 0];
      for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
        const at = ((y * 2 + dy) * width + x * 2 + dx) * 4;
        r += rgba[at] / 4;
        g += rgba[at + 1] / 4;
        b += rgba[at + 2] / 4;
      }
      blue[y * (width / 2) + x] = clamp(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
      red[y * (width / 2) + x] = clamp(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
    }
  }
  const frame = Buffer.concat([Buffer.from('FRAME\n'), luma, blue, red]);
  const header = Buffer.from(`YUV4MPEG2 W${width} H${height} F10:1 Ip A1:1 C420jpeg\n`);
  return Buffer.concat([header, ...Array.from({ length: frames }, () => frame)]);
}

let cameraFolder;
after(async () => { if (cameraFolder) await rm(cameraFolder, { recursive: true, force: true }); });

// Chromium's fake camera, showing Nimali's pass, granted without asking.
async function fakeCameraArgs() {
  cameraFolder = await mkdtemp(path.join(tmpdir(), 'orvane-pass-camera-'));
  const file = path.join(cameraFolder, 'customer-pass.y4m');
  await writeFile(file, y4mOf(await paintedCode(payload(NIMALI_CODE)), FRAME_WIDTH, FRAME_HEIGHT));
  return ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
    `--use-file-for-fake-video-capture=${file}`];
}

// Keeps in the page every stream the camera gives it (`cameraStreams`). While
// `cameraHeld` is a promise, the page gets its stream only once that settles,
// as when the camera takes long to start: the camera runs meanwhile.
const watchCamera = (page) => page.evaluate(() => {
  const devices = navigator.mediaDevices;
  const start = devices.getUserMedia.bind(devices);
  window.cameraStreams = [];
  window.cameraHeld = null;
  devices.getUserMedia = async (constraints) => {
    const stream = await start(constraints);
    window.cameraStreams.push(stream);
    await window.cameraHeld;
    return stream;
  };
});

const holdCamera = (page) => page.evaluate(() => {
  window.cameraHeld = new Promise((resolve) => { window.releaseCamera = resolve; });
});

// Holds the scanner's close events back until `releaseScannerClose()`: on a
// busy page the event, a task after `close()`, can come after the scanner's
// timer has run down and after the owner's next clicks.
const holdScannerClose = (page) => page.evaluate(() => {
  let held = 0;
  const hold = (event) => {
    if (event.target !== cameraScannerDialog || !event.isTrusted) return;
    event.stopImmediatePropagation();
    held += 1;
  };
  window.addEventListener('close', hold, true);
  window.releaseScannerClose = () => {
    window.removeEventListener('close', hold, true);
    for (; held > 0; held -= 1) cameraScannerDialog.dispatchEvent(new Event('close'));
  };
});

// Where the scanner and its camera stand: `live` counts the camera tracks
// the page was given that still run.
const cameraState = (page) => page.evaluate(() => ({
  open: cameraScannerDialog.open,
  attached: cameraScannerDialog.querySelector('video').srcObject !== null,
  live: cameraStreams.flatMap((stream) => stream.getTracks()).filter((track) => track.readyState !== 'ended').length,
  scanning: cameraTimer !== 0,
}));

const CAMERA_OFF = { open: false, attached: false, live: 0, scanning: false };

// The state once the camera itself has ended (every track stopped, nothing
// attached to the video); still running when the patience ran out.
async function cameraEnded(page) {
  await page.waitForFunction(() => cameraScannerDialog.querySelector('video').srcObject === null
    && cameraStreams.every((stream) => stream.getTracks().every((track) => track.readyState === 'ended')),
  null, { timeout: PATIENCE_MS }).catch(() => {});
  return cameraState(page);
}

describe('a pass read by the camera', () => {
  const browser = useBrowser({ launchArgs: fakeCameraArgs });

  browser.test('the camera scanner reads the pass, selects the customer and stops; closing the dialog stops it too',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await watchCamera(page);

      // Nimali's pass in front of the camera while she is not a regular
      // customer in the page: the code is read and refused, the scanner stays.
      await openNewAppointment(page);
      await page.evaluate(() => { db.clients.find((client) => client.id === 'c1').regular = false; });
      await page.click('#start-customer-scan');
      await page.waitForSelector('#camera-scanner[open]');
      await page.waitForFunction((text) => document.querySelector('.camera-status').textContent === text, NOT_A_PASS);
      const cameras = await page.$$eval('#camera-select option', (options) =>
        options.map((option) => ({ text: option.textContent, value: option.value, selected: option.selected })));
      assert.equal(cameras.length >= 1, true);
      assert.equal(cameras.filter((camera) => camera.selected).length, 1);
      assert.equal(cameras.every((camera) => camera.text !== '' && camera.value !== ''), true);
      assert.equal(await scanStatus(page), NOT_FOUND);
      await photograph(page, screenshot, 'camera-scanner');

      // Closing the appointment dialog closes the scanner and stops the camera,
      // which happens at the scanner's close event: here that comes only after
      // the scanner's timer has run down.
      assert.equal(await page.evaluate(() => cameraStreams.length), 1);
      await holdScannerClose(page);
      await page.evaluate(() => document.getElementById('modal').close());
      await page.waitForFunction(() => !cameraScannerDialog.open && cameraTimer === 0);
      await page.evaluate(() => releaseScannerClose());
      assert.deepEqual(await cameraEnded(page), CAMERA_OFF);

      // As a regular customer again: the scan selects her and the scanner closes.
      await page.evaluate(() => { db.clients.find((client) => client.id === 'c1').regular = true; });
      await openNewAppointment(page);
      await page.click('#start-customer-scan');
      await page.waitForFunction(() => selectedClientId === 'c1' && !cameraScannerDialog.open);
      assert.equal(await scanStatusBecomes(page, selected('Nimali Silva')), selected('Nimali Silva'));
      assert.equal(await page.inputValue('#appointment-client'), 'Nimali Silva');
      assert.deepEqual(await stepState(page), STEP_ONE_NEXT);
      assert.equal(await page.evaluate(() => cameraStreams.length), 2);
      assert.deepEqual(await cameraEnded(page), CAMERA_OFF);
      assert.deepEqual(problems, []);
    }, { document: passDocument() });

  // A dialog's close event comes a task later; on a busy machine the owner's
  // next clicks may come first. Each case closes a dialog, opens it again and
  // chooses Scan customer QR in one task: the late event must leave the new
  // scanner and its camera running.
  const REOPENED = [
    ['#modal', () => {
      document.getElementById('modal').close();
      openAppointment();
      document.getElementById('start-customer-scan').click();
    }],
    ['#camera-scanner', () => {
      cameraScannerDialog.close();
      document.getElementById('start-customer-scan').click();
    }],
  ];

  browser.test('a scanner opened again before the last close event arrives stays open and scanning',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await watchCamera(page);
      // Nimali is no regular customer here, so the scanner keeps reading.
      await page.evaluate(() => { db.clients.find((client) => client.id === 'c1').regular = false; });
      await openNewAppointment(page);
      await page.click('#start-customer-scan');
      const scanning = () => page.waitForFunction((text) =>
        document.querySelector('.camera-status').textContent === text, NOT_A_PASS, { timeout: PATIENCE_MS });
      await scanning();
      for (const [closed, reopen] of REOPENED) {
        // Listened to after the page's own handler, so it counts once that has run.
        await page.evaluate((selector) => {
          window.lateClose = false;
          document.querySelector(selector).addEventListener('close', () => { window.lateClose = true; }, { once: true });
        }, closed);
        await page.evaluate(reopen);
        await page.waitForFunction(() => window.lateClose);
        assert.deepEqual(await page.evaluate(() => [document.getElementById('modal').open, cameraScannerDialog.open]),
          [true, true], closed);
        await scanning();
        assert.equal(await page.evaluate(() => cameraScannerDialog.querySelector('video').srcObject?.active), true,
          closed);
        // The camera of the scanner before it has stopped: one track runs, the new one.
        assert.deepEqual(await cameraState(page), { open: true, attached: true, live: 1, scanning: true }, closed);
      }
      assert.deepEqual(problems, []);
    }, { document: passDocument() });

  // The camera may start only after the scanner closed (it takes its time on a
  // busy machine, or waits for the owner's permission): closed by the owner or
  // with the appointment dialog, the scanner's close event before or after
  // that. The page stops the camera once it has it, whatever the order.
  const CLOSINGS = [
    ['Escape', (page) => page.keyboard.press('Escape')],
    ['the appointment dialog closed', (page) => page.evaluate(() => document.getElementById('modal').close())],
  ];

  browser.test('a camera that starts after its scanner closed is stopped, whenever the close event comes',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await watchCamera(page);
      let started = 0;
      for (const [closing, close] of CLOSINGS) {
        for (const closeEventFirst of [true, false]) {
          const order = `${closing}, close event ${closeEventFirst ? 'before' : 'after'} the camera`;
          await openNewAppointment(page);
          await holdCamera(page);
          await holdScannerClose(page);
          await page.click('#start-customer-scan');
          started += 1;
          await page.waitForFunction((count) => cameraStreams.length === count, started);
          await close(page);
          await page.waitForFunction(() => !cameraScannerDialog.open);
          if (closeEventFirst) await page.evaluate(() => releaseScannerClose());
          await page.evaluate(() => releaseCamera());
          assert.deepEqual(await cameraEnded(page), CAMERA_OFF, order);
          if (!closeEventFirst) await page.evaluate(() => releaseScannerClose());
          assert.deepEqual(await cameraState(page), CAMERA_OFF, order);
          await page.evaluate(() => document.getElementById('modal').close());
        }
      }
      assert.deepEqual(problems, []);
    }, { document: passDocument() });
});
