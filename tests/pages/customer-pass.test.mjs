// Regular customers and their QR passes in the browser against the real core:
// the promotion dialog (its texts, Cancel, ×, Escape, a refused save, the
// session check, nothing reacting while the save runs, the stored regular
// client), the pass (its code stored before it is shown and kept for good, the
// canvas decoded back with the page's QR decoder and its painted geometry and
// texts), printing and its print layout, saving the image through the core's
// save dialog and in the browser preview, the Clients page's buttons (the
// table staying on the owner's page when a new pass is stored), and
// screenshots of both dialogs in both themes at 1440 and 600 pixels.

import assert from 'node:assert/strict';
import { mkdir, readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { describe } from 'node:test';

import { sentCommand, sentCommands } from './support/browser.mjs';
import { BookingDocument } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { storedDocument, waitForAlert } from './support/editor.mjs';
import { openWorkspace, photograph, withPreviewPage } from './support/workspace-page.mjs';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const EXISTING_CODE = '1b4e28ba-2fa1-4d3b-a3f5-ef19b5a7633b';
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];

const PROMOTED = 'Customer marked as regular. You can now generate their QR pass.';
const PROMOTION_FAILED = 'Could not save this change. Please try again.';
const NO_WORKSPACE = 'This workspace is no longer available for changes.';
const SAVE_REFUSED = 'Could not save. Your changes were not applied.';
const PASS_FAILED = 'Could not create the customer pass. Please try again.';
const PRINT_FAILED = 'Unable to open printing. Save the pass image and print it from your image viewer.';
const PASS_SAVED = 'Pass saved. You can now print or send the image.';
const SAVE_CANCELLED = 'Save cancelled.';
const SAVE_FAILED = 'Could not save the pass. Please try another location.';

// Standard: Nimali (c1), a hostile name (c2), Tharushi (c5); regular: Kasun
// without a pass (c3), Dilani with one (c4). Each has booked once.
function clientsDocument() {
  const builder = new BookingDocument()
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .client({ name: HOSTILE_NAME, phone: '0770000002' })
    .client({ name: 'Kasun Perera', phone: '0770000003', regular: true })
    .client({ name: 'Dilani Jayawardena', phone: '0770000004', regular: true, passCode: EXISTING_CODE })
    .client({ name: 'Tharushi Wickramasinghe', phone: '0770000005' });
  const names = ['Nimali Silva', HOSTILE_NAME, 'Kasun Perera', 'Dilani Jayawardena', 'Tharushi Wickramasinghe'];
  names.forEach((client, index) => builder.appointment({ client, service: 'Haircut', inDays: 1, time: `${10 + index}:00` }));
  return builder.build();
}

const payloadOf = (code) => `ORVANE:CUSTOMER:1:${code}`;

async function storedClient(host, id) {
  return (await storedDocument(host)).clients.find((client) => client.id === id);
}

// The width and height a PNG file's header gives, after its signature.
function pngSize(bytes) {
  const file = Buffer.from(bytes);
  assert.deepEqual([...file.subarray(0, 8)], PNG_SIGNATURE, 'the PNG signature');
  assert.equal(file.toString('ascii', 12, 16), 'IHDR');
  return { width: file.readUInt32BE(16), height: file.readUInt32BE(20) };
}

// What the promotion dialog shows, and which of its buttons has the focus.
const promotionState = (page) => page.evaluate(() => {
  const dialog = regularCustomerDialog;
  const text = (selector) => dialog.querySelector(selector)?.textContent ?? null;
  return {
    open: dialog.open,
    role: dialog.getAttribute('role'),
    icon: dialog.querySelector('.regular-customer-icon svg') !== null,
    eyebrow: text('.eyebrow'),
    title: text('h2'),
    close: [text('[data-close-regular]'), dialog.querySelector('[data-close-regular]').getAttribute('aria-label')],
    question: text('.regular-customer-question'),
    boldName: text('.regular-customer-question strong'),
    card: [text('.regular-customer-initials'), text('.regular-customer-card-name'), text('.regular-customer-change')],
    arrowHidden: dialog.querySelector('.regular-customer-arrow').getAttribute('aria-hidden'),
    untranslated: [...dialog.querySelectorAll('[translate="no"]')].map((element) => element.className),
    help: text('.regular-customer-help'),
    error: [text('[role="alert"]'), dialog.querySelector('[role="alert"]')?.className],
    buttons: [...dialog.querySelectorAll('button')].map((button) => [button.textContent, button.disabled]),
    focused: document.activeElement?.textContent ?? '',
    markup: dialog.querySelectorAll('img').length,
  };
});

const openPromotion = (page, id) => page.evaluate((client) => openRegularCustomerConfirmation(client), id);
const promotionOpen = (page) => page.evaluate(() => regularCustomerDialog.open);

// Reads the pass canvas: the decoded QR text, the modules compared with the
// encoder's own grid at cell 9 from (171, 226), and a few pixels of the card.
const readPass = (page, payload) => page.evaluate((expected) => {
  const canvas = customerPassDialog.querySelector('canvas');
  const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  const pixel = (x, y) => {
    const at = (y * canvas.width + x) * 4;
    return `#${[data[at], data[at + 1], data[at + 2]].map((value) => value.toString(16).padStart(2, '0')).join('')}`;
  };
  const code = qrcode(0, 'M');
  code.addData(expected, 'Byte');
  code.make();
  const modules = code.getModuleCount();
  let wrongModules = 0;
  for (let row = 0; row < modules; row += 1) {
    for (let column = 0; column < modules; column += 1) {
      const [x, y] = [171 + column * 9, 226 + row * 9];
      const colours = new Set([pixel(x, y), pixel(x + 8, y + 8), pixel(x + 4, y + 4)]);
      if (colours.size !== 1 || [...colours][0] !== (code.isDark(row, column) ? '#000000' : '#ffffff')) wrongModules += 1;
    }
  }
  return {
    size: [canvas.width, canvas.height],
    decoded: jsQR(data, canvas.width, canvas.height)?.data ?? null,
    modules,
    wrongModules,
    // The band, the paper under it, the quiet zone around the code and the
    // first cell of each finder pattern with the paper beside it.
    pixels: [pixel(3, 3), pixel(636, 141), pixel(3, 142), pixel(636, 836), pixel(170, 226), pixel(171, 225),
      pixel(171, 226), pixel(233, 226), pixel(234, 226), pixel(467, 226), pixel(468, 226), pixel(171, 522),
      pixel(171, 523)],
    shownWidth: canvas.getBoundingClientRect().width,
  };
}, payload);

const PASS_PIXELS = ['#e5f0ff', '#e5f0ff', '#ffffff', '#ffffff', '#ffffff', '#ffffff',
  '#000000', '#000000', '#ffffff', '#000000', '#ffffff', '#000000', '#ffffff'];

// Every text painted on a canvas from now on, with how it was painted.
const recordPaintedTexts = (page) => page.evaluate(() => {
  window.paintedTexts = [];
  const fillText = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function recorded(text, x, y, maxWidth) {
    window.paintedTexts.push([text, this.font, this.fillStyle, this.textAlign, this.textBaseline, x, y, maxWidth]);
    return fillText.call(this, text, x, y, maxWidth);
  };
});

const passState = (page) => page.evaluate(() => {
  const dialog = customerPassDialog;
  const text = (selector) => dialog.querySelector(selector)?.textContent ?? null;
  return {
    open: dialog.open,
    eyebrow: text('.eyebrow'),
    title: text('h2'),
    labelledBy: document.getElementById(dialog.getAttribute('aria-labelledby'))?.textContent,
    close: [text('[data-close-pass]'), dialog.querySelector('[data-close-pass]').getAttribute('aria-label')],
    canvasLabel: dialog.querySelector('canvas').getAttribute('aria-label'),
    help: text('.customer-pass-help'),
    message: [text('[role="status"]'), dialog.querySelector('[role="status"]')?.className],
    buttons: [...dialog.querySelectorAll('footer button')].map((button) => [button.textContent, button.disabled]),
  };
});

const passMessage = (page) => page.textContent('#customer-pass-dialog [role="status"]');

async function openPass(page, id) {
  await page.evaluate((client) => openCustomerPass(client), id);
  await page.waitForFunction(() => customerPassDialog.open && !isWorking(customerPassDialog));
}

async function closePass(page) {
  await page.click('#customer-pass-dialog [data-close-pass]');
  await page.waitForFunction(() => !customerPassDialog.open);
}

const countSaves = async (page) => (await sentCommands(page)).filter((entry) => entry.name === 'save_bookings').length;

describe('regular customers and QR passes', () => {
  const browser = useBrowser();

  browser.test('promotion: the confirmation, a refused save, the session check and the saved regular client', async ({ host, desktop, openWindow, screenshot }) => {
    const { page, problems } = await openWorkspace(openWindow);

    // Regular and unknown clients get no confirmation.
    await openPromotion(page, 'c3');
    await openPromotion(page, 'nobody');
    assert.equal(await promotionOpen(page), false);

    // A name that looks like markup is shown as text.
    await openPromotion(page, 'c2');
    assert.deepEqual(await promotionState(page), {
      open: true,
      role: 'alertdialog',
      icon: true,
      eyebrow: 'A FAMILIAR FACE',
      title: 'Make this client regular?',
      close: ['×', 'Close confirmation'],
      question: `Are you sure you want to mark ${HOSTILE_NAME} as a regular customer?`,
      boldName: HOSTILE_NAME,
      card: ['<s', HOSTILE_NAME, 'Standard customer→Regular customer'],
      arrowHidden: 'true',
      untranslated: ['regular-customer-name', 'regular-customer-initials', 'regular-customer-card-name'],
      help: 'After confirming, you can generate and print their reusable QR pass.',
      error: ['', 'form-error regular-customer-error'],
      buttons: [['×', false], ['Cancel', false], ['Yes, make regular', false]],
      focused: 'Cancel',
      markup: 0,
    });
    // While it is open, another client's confirmation does not replace it.
    await openPromotion(page, 'c1');
    assert.equal((await promotionState(page)).boldName, HOSTILE_NAME);
    await page.click('#regular-customer-dialog [data-cancel-regular]');

    // Cancel, × and Escape each close it; none of them saves.
    const savesBefore = await countSaves(page);
    for (const close of [
      () => page.click('#regular-customer-dialog [data-cancel-regular]'),
      () => page.click('#regular-customer-dialog [data-close-regular]'),
      () => page.keyboard.press('Escape'),
    ]) {
      await openPromotion(page, 'c1');
      assert.equal((await promotionState(page)).boldName, 'Nimali Silva');
      await close();
      await page.waitForFunction(() => !regularCustomerDialog.open);
    }
    assert.equal(await countSaves(page), savesBefore);

    // A refused save keeps the client standard and the dialog open.
    desktop.refuse('save_bookings', 'Storage limit exceeded');
    await openPromotion(page, 'c1');
    await page.click('#regular-customer-dialog [data-confirm-regular]');
    await page.waitForFunction((text) => regularCustomerDialog.querySelector('[role="alert"]').textContent === text,
      PROMOTION_FAILED);
    await waitForAlert(page, SAVE_REFUSED);
    desktop.allow('save_bookings');
    let state = await promotionState(page);
    assert.equal(state.open, true);
    assert.deepEqual(state.buttons.map(([, disabled]) => disabled), [false, false, false]);
    assert.equal(state.focused, 'Yes, make regular', 'the focus is back for another try');
    assert.equal((await storedClient(host, 'c1')).regular, false);
    assert.equal(await page.evaluate(() => db.clients.find((client) => client.id === 'c1').regular), false);

    // A confirmation that outlived its session saves nothing.
    const savesBeforeStale = await countSaves(page);
    await page.evaluate(() => { promotionSession = workspaceSession - 1; });
    await page.click('#regular-customer-dialog [data-confirm-regular]');
    assert.equal((await promotionState(page)).error[0], NO_WORKSPACE);
    assert.equal(await countSaves(page), savesBeforeStale);
    await page.evaluate(() => { promotionSession = workspaceSession; });

    // While the save runs the pressed button is busy with the focus, no
    // button is disabled, nothing reacts and Escape is ignored.
    await page.evaluate(() => {
      const save = window.desktop.save;
      window.desktop.save = (data) => new Promise((resolve, reject) => {
        window.releaseSave = () => { window.desktop.save = save; save(data).then(resolve, reject); };
      });
    });
    await page.click('#regular-customer-dialog [data-confirm-regular]');
    await page.waitForFunction(() => typeof window.releaseSave === 'function');
    state = await promotionState(page);
    assert.deepEqual(state.buttons.map(([, disabled]) => disabled), [false, false, false]);
    assert.equal(state.focused, 'Yes, make regular');
    assert.equal(await page.getAttribute('#regular-customer-dialog [data-confirm-regular]', 'aria-busy'), 'true');
    await page.click('#regular-customer-dialog [data-cancel-regular]');
    assert.equal(await promotionOpen(page), true, 'Cancel is ignored while saving');
    assert.equal(await page.evaluate(() => isWorking(regularCustomerDialog)), true);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    assert.equal(await promotionOpen(page), true, 'Escape is ignored while saving');
    await page.evaluate(() => window.releaseSave());
    await page.waitForFunction(() => !regularCustomerDialog.open);
    await waitForAlert(page, PROMOTED);
    assert.equal(await page.evaluate(() => isWorking(regularCustomerDialog)), false);
    assert.equal((await storedClient(host, 'c1')).regular, true);
    assert.equal((await storedClient(host, 'c1')).passCode ?? null, null, 'a promotion makes no pass code');

    // There is no way back, and a regular client is not asked again.
    await openPromotion(page, 'c1');
    assert.equal(await promotionOpen(page), false);

    await openPromotion(page, 'c5');
    await photograph(page, screenshot, 'promotion-dialog');
    assert.deepEqual(problems, []);
  }, { document: clientsDocument() });

  browser.test('a pass: its code stored before it is shown, decoded back from the canvas, painted as laid out and printed alone', async ({ host, desktop, openWindow, screenshot }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await recordPaintedTexts(page);
    // Whether the pass was on screen at each save.
    await page.evaluate(() => {
      const save = window.desktop.save;
      window.passShownAtSave = [];
      window.desktop.save = (data) => {
        window.passShownAtSave.push(customerPassDialog.open);
        return save(data);
      };
    });

    // A standard or unknown client has no pass.
    await page.evaluate(() => { openCustomerPass('c1'); openCustomerPass('nobody'); });
    assert.equal(await page.evaluate(() => customerPassDialog.open || isWorking(customerPassDialog)), false);

    // When the new code cannot be stored no pass is shown.
    desktop.refuse('save_bookings', 'Storage limit exceeded');
    await page.evaluate(() => openCustomerPass('c3'));
    await waitForAlert(page, SAVE_REFUSED);
    await page.waitForFunction(() => !isWorking(customerPassDialog));
    desktop.allow('save_bookings');
    assert.equal(await page.evaluate(() => customerPassDialog.open), false);
    assert.equal((await storedClient(host, 'c3')).passCode ?? null, null);

    await openPass(page, 'c3');
    const code = (await storedClient(host, 'c3')).passCode;
    assert.match(code, UUID_V4);
    assert.deepEqual(await page.evaluate(() => window.passShownAtSave), [false, false]);
    const pass = await readPass(page, payloadOf(code));
    assert.deepEqual({ ...pass, shownWidth: undefined }, {
      size: [640, 840],
      decoded: payloadOf(code),
      modules: 33,
      wrongModules: 0,
      pixels: PASS_PIXELS,
      shownWidth: undefined,
    });
    assert.ok(pass.shownWidth > 200 && pass.shownWidth <= 320, `shown ${pass.shownWidth} px wide`);
    const painted = (text, font, colour, y) => [text, font, colour, 'center', 'alphabetic', 320, y, 560];
    assert.deepEqual(await page.evaluate(() => window.paintedTexts), [
      painted('Studio Lumen', '600 26px sans-serif', '#193d69', 62),
      painted('YOUR CUSTOMER PASS', '15px sans-serif', '#193d69', 106),
      painted('Kasun Perera', '600 27px sans-serif', '#193d69', 624),
      painted('Show this QR pass at your next visit', '17px sans-serif', '#193d69', 710),
      painted('ORVANE BOOKINGS · CUSTOMER PASS', '12px sans-serif', '#50647e', 780),
    ]);
    assert.deepEqual(await passState(page), {
      open: true,
      eyebrow: 'RETURNING CUSTOMERS',
      title: 'Customer QR pass',
      labelledBy: 'Customer QR pass',
      close: ['×', 'Close customer pass'],
      canvasLabel: 'Customer QR pass',
      help: 'Print a pass for your customer, or save the image to send to them. Scan it when they return to fill their booking details.',
      message: ['', 'customer-pass-message'],
      buttons: [['Print customer pass', false], ['Save pass image', false]],
    });

    // Printing opens the system's print dialog; when it cannot start, the
    // message line says what to do instead.
    await page.evaluate(() => {
      window.printCalls = 0;
      window.print = () => { window.printCalls += 1; };
      customerPassDialog.querySelector('[role="status"]').textContent = 'Save cancelled.';
    });
    await page.click('#customer-pass-dialog [data-print-pass]');
    assert.equal(await page.evaluate(() => window.printCalls), 1);
    assert.equal(await passMessage(page), '');
    await page.evaluate(() => { window.print = () => { throw new Error('No printer'); }; });
    await page.click('#customer-pass-dialog [data-print-pass]');
    assert.equal(await passMessage(page), PRINT_FAILED);

    // The print layout holds the pass alone, 85 mm wide, its colours exact.
    await page.emulateMedia({ media: 'print' });
    const printed = await page.evaluate(() => {
      const shown = (element) => getComputedStyle(element).display !== 'none';
      const canvas = customerPassDialog.querySelector('canvas');
      return {
        otherPageParts: [...document.body.children].filter((element) => element !== customerPassDialog && shown(element))
          .map((element) => element.id || element.className),
        dialogParts: [...customerPassDialog.children].filter(shown).map((element) => element.className),
        canvasWidth: canvas.getBoundingClientRect().width,
        colours: getComputedStyle(canvas).printColorAdjust,
      };
    });
    await screenshot(page, 'pass-print-layout');
    await page.emulateMedia({ media: null });
    // 85 mm at 96 pixels an inch, to the layout's 1/64 pixel.
    assert.ok(Math.abs(printed.canvasWidth - (85 / 25.4) * 96) < 1 / 32, `printed ${printed.canvasWidth} px wide`);
    assert.deepEqual({ ...printed, canvasWidth: undefined }, {
      otherPageParts: [], dialogParts: ['customer-pass-stage'], canvasWidth: undefined, colours: 'exact',
    });

    // Opened again, the pass shows the same code and nothing is saved; a
    // client who has a code keeps it.
    await closePass(page);
    const saves = await countSaves(page);
    await openPass(page, 'c3');
    assert.equal((await readPass(page, payloadOf(code))).decoded, payloadOf(code));
    assert.equal(await passMessage(page), '', 'a new pass starts without a message');
    await closePass(page);
    await openPass(page, 'c4');
    assert.equal((await readPass(page, payloadOf(EXISTING_CODE))).decoded, payloadOf(EXISTING_CODE));
    assert.equal(await countSaves(page), saves);
    assert.equal((await storedClient(host, 'c3')).passCode, code);

    // Any failure while the pass is made shows the alert and no pass.
    await closePass(page);
    await page.evaluate(() => {
      window.encoder = window.qrcode;
      window.qrcode = () => { throw new Error('The encoder failed.'); };
    });
    await page.evaluate(() => openCustomerPass('c4'));
    await waitForAlert(page, PASS_FAILED);
    assert.equal(await page.evaluate(() => customerPassDialog.open || isWorking(customerPassDialog)), false);
    await page.evaluate(() => { window.qrcode = window.encoder; });
    await openPass(page, 'c4');

    await photograph(page, screenshot, 'pass-dialog');
    assert.deepEqual(problems, []);
  }, { document: clientsDocument() });

  browser.test('saving the pass image: the PNG handed to the core, the button held while it saves, and every answer', async ({ desktop, openWindow, screenshot }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await openPass(page, 'c4');

    // The core's own failure text never reaches the dialog.
    desktop.refuse('export_customer_pass', 'Save the pass outside the app\'s workspace directory.');
    await page.click('#customer-pass-dialog [data-save-pass]');
    const refused = await sentCommand(page, 'export_customer_pass', { state: 'refused' });
    desktop.allow('export_customer_pass');
    await page.waitForFunction((text) => customerPassDialog.querySelector('[role="status"]').textContent === text, SAVE_FAILED);
    // The image goes as bytes, apart from the call's JSON arguments.
    assert.deepEqual(refused.args, {});
    assert.deepEqual(Object.keys(refused.bytes), ['bytes']);
    assert.ok(refused.bytes.bytes.every((byte) => Number.isInteger(byte) && byte >= 0 && byte <= 255));
    assert.deepEqual(pngSize(refused.bytes.bytes), { width: 640, height: 840 });

    // The button stays busy until the core answers; true and false each
    // have their text, anything else counts as a failure.
    await page.evaluate(() => {
      window.desktop.exportCustomerPass = () => new Promise((resolve) => { window.answerExport = resolve; });
    });
    for (const [answer, text] of [[true, PASS_SAVED], [false, SAVE_CANCELLED], [null, SAVE_FAILED]]) {
      await page.evaluate(() => { window.answerExport = null; });
      await page.click('#customer-pass-dialog [data-save-pass]');
      await page.waitForFunction(() => typeof window.answerExport === 'function');
      assert.equal(await page.getAttribute('#customer-pass-dialog [data-save-pass]', 'aria-busy'), 'true');
      assert.equal(await page.isDisabled('#customer-pass-dialog [data-save-pass]'), false);
      assert.equal(await passMessage(page), '', 'the last message is cleared while saving');
      await page.evaluate((value) => window.answerExport(value), answer);
      await page.waitForFunction(() => !customerPassDialog.querySelector('[data-save-pass]').hasAttribute('aria-busy'));
      assert.equal(await passMessage(page), text, `answer ${answer}`);
    }
    await page.setViewportSize({ width: 600, height: 900 });
    await screenshot(page, 'pass-save-failed-600');
    assert.deepEqual(problems, []);
  }, { document: clientsDocument() });

  // Needs the core's export_customer_pass command.
  browser.test('the saved pass through the save dialog is a 640 by 840 PNG; a cancelled dialog writes nothing', async ({ host, openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const folder = path.join(host.folders.root, 'exports');
    await mkdir(folder);
    const file = path.join(folder, 'nimali-pass.png');
    await host.setDialogs({ save: file });
    await openPass(page, 'c4');
    await page.click('#customer-pass-dialog [data-save-pass]');
    await page.waitForFunction(() => !customerPassDialog.querySelector('[data-save-pass]').hasAttribute('aria-busy'));
    assert.equal(await passMessage(page), PASS_SAVED);
    assert.deepEqual(pngSize(await readFile(file)), { width: 640, height: 840 });

    await host.setDialogs({ save: null });
    await page.click('#customer-pass-dialog [data-save-pass]');
    await page.waitForFunction((text) => customerPassDialog.querySelector('[role="status"]').textContent === text,
      SAVE_CANCELLED);
    assert.deepEqual(await readdir(folder), ['nimali-pass.png']);
    assert.deepEqual(problems, []);
  }, { document: clientsDocument() });

  browser.test('the browser preview downloads the pass image and shows no success text', async ({ host, desktop }) => {
    await withPreviewPage({ desktop, host }, async (page) => {
      await page.getByRole('button', { name: 'Explore the preview ↗' }).click();
      await page.waitForFunction(() => workspaceReady);
      assert.equal(await page.evaluate(() => typeof window.desktop), 'undefined');
      await page.evaluate(async () => {
        const copy = structuredClone(db);
        copy.clients.push({ id: 'p1', name: 'Preview Customer', regular: true });
        await persist(copy);
        window.revoked = [];
        const revoke = URL.revokeObjectURL.bind(URL);
        URL.revokeObjectURL = (address) => { window.revoked.push(address); revoke(address); };
      });
      await openPass(page, 'p1');
      assert.match(await page.evaluate(() => db.clients.find((client) => client.id === 'p1').passCode), UUID_V4);

      // From here the page's clock moves only when the test moves it.
      await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
      const [download] = await Promise.all([
        page.waitForEvent('download'),
        page.click('#customer-pass-dialog [data-save-pass]'),
      ]);
      assert.equal(download.suggestedFilename(), 'orvane-customer-pass.png');
      assert.deepEqual(pngSize(await readFile(await download.path())), { width: 640, height: 840 });
      await page.waitForFunction(() => !customerPassDialog.querySelector('[data-save-pass]').hasAttribute('aria-busy'));
      assert.equal(await passMessage(page), '');

      // The image's temporary address is released after a second.
      await page.clock.runFor(990);
      assert.deepEqual(await page.evaluate(() => window.revoked), []);
      await page.clock.runFor(20);
      const revoked = await page.evaluate(() => window.revoked);
      assert.equal(revoked.length, 1);
      assert.match(revoked[0], /^blob:/);
    });
  });

  // Needs the Clients page with its client actions.
  browser.test('the Clients page: "Mark as regular" promotes, then "Generate QR code" opens the pass', async ({ host, openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await page.click('#nav [data-page="Clients"]');
    await page.click('#content [data-promote-client="c1"]');
    await page.waitForFunction(() => regularCustomerDialog.open);
    assert.equal((await promotionState(page)).boldName, 'Nimali Silva');
    await page.click('#regular-customer-dialog [data-confirm-regular]');
    await waitForAlert(page, PROMOTED);
    assert.equal((await storedClient(host, 'c1')).regular, true);
    assert.equal(await page.locator('#content [data-promote-client="c1"]').count(), 0);
    const passButton = page.locator('#content [data-customer-pass="c1"]');
    assert.equal((await passButton.textContent()).trim(), 'Generate QR code');

    await passButton.click();
    await page.waitForFunction(() => customerPassDialog.open && !isWorking(customerPassDialog));
    const code = (await storedClient(host, 'c1')).passCode;
    assert.equal((await readPass(page, payloadOf(code))).decoded, payloadOf(code));
    await closePass(page);
    assert.equal((await passButton.textContent()).trim(), 'View QR pass');
    assert.deepEqual(problems, []);
  }, { document: clientsDocument() });

  // Twelve regular clients without a pass: the Clients table has two pages.
  const twelveRegulars = () => {
    const builder = new BookingDocument();
    for (let number = 1; number <= 12; number += 1) {
      builder.client({ name: `Client ${String(number).padStart(2, '0')}`, phone: `07700000${number}`, regular: true });
    }
    return builder.build();
  };

  browser.test('a pass made from the second page of the Clients table leaves the table on that page', async ({ host, openWindow, screenshot }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await page.click('#nav [data-page="Clients"]');
    await page.click('#content .pagination-button[data-paging-role="next"]');
    const tableState = () => page.evaluate(() => ({
      summary: document.querySelector('#content .pagination-summary').textContent,
      shown: [...document.querySelectorAll('#content .client-table tbody tr:not([hidden]) .client-name')]
        .map((cell) => cell.textContent),
    }));
    const secondPage = { summary: 'Showing 11–12 of 12', shown: ['Client 11', 'Client 12'] };
    assert.deepEqual(await tableState(), secondPage);

    await page.click('#content [data-customer-pass="c12"]');
    await page.waitForFunction(() => customerPassDialog.open && !isWorking(customerPassDialog));
    assert.match((await storedClient(host, 'c12')).passCode, UUID_V4);
    assert.deepEqual(await tableState(), secondPage, 'the table behind the pass stays on its page');
    await screenshot(page, 'pass-over-second-page');
    await closePass(page);
    assert.deepEqual(await tableState(), secondPage);
    assert.equal((await page.textContent('#content [data-customer-pass="c12"]')).trim(), 'View QR pass');
    assert.equal((await page.textContent('#content [data-customer-pass="c11"]')).trim(), 'Generate QR code');
    assert.deepEqual(problems, []);
  }, { document: twelveRegulars() });
});
