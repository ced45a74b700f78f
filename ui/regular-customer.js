'use strict';

// Regular customers: promoting a returning customer, and their QR pass (the
// pass dialog: painted, printed, saved as a PNG image).

let promotionSession = 0;

// The dialogs' markup is the script's own; names reach them as text on open.
const regularCustomerDialog = pageDialog('regular-customer-dialog', 'modal regular-customer-dialog',
  { role: 'alertdialog', 'aria-labelledby': 'regular-customer-title', 'aria-describedby': 'regular-customer-question' }, html`<header class="regular-customer-head">
      <span class="regular-customer-icon">${uiIcon('Clients')}</span>
      <div class="regular-customer-head-text">
        <p class="eyebrow">A FAMILIAR FACE</p>
        <h2 id="regular-customer-title">Make this client regular?</h2>
      </div>
      <button type="button" class="icon-button regular-customer-close" data-close-regular aria-label="Close confirmation">×</button>
    </header>
    <p id="regular-customer-question" class="regular-customer-question">Are you sure you want to mark <strong class="regular-customer-name" translate="no"></strong> as a regular customer?</p>
    <div class="regular-customer-card">
      <span class="regular-customer-initials" translate="no" aria-hidden="true"></span>
      <div class="regular-customer-card-text">
        <strong class="regular-customer-card-name" translate="no"></strong>
        <span class="regular-customer-change"><span>Standard customer</span><span class="regular-customer-arrow" aria-hidden="true">→</span><span class="regular-customer-new">Regular customer</span></span>
      </div>
    </div>
    <p class="regular-customer-help">After confirming, you can generate and print their reusable QR pass.</p>
    <p class="form-error regular-customer-error" role="alert"></p>
    <footer class="regular-customer-actions">
      <button type="button" class="button secondary" data-cancel-regular autofocus>Cancel</button>
      <button type="button" class="button primary" data-confirm-regular>Yes, make regular</button>
    </footer>`);

const customerPassDialog = pageDialog('customer-pass-dialog', 'modal customer-pass-dialog',
  { 'aria-labelledby': 'customer-pass-title' }, html`<header class="customer-pass-head">
      <div class="customer-pass-head-text">
        <p class="eyebrow">RETURNING CUSTOMERS</p>
        <h2 id="customer-pass-title">Customer QR pass</h2>
      </div>
      <button type="button" class="icon-button customer-pass-close" data-close-pass aria-label="Close customer pass">×</button>
    </header>
    <div class="customer-pass-stage">
      <canvas class="customer-pass-canvas" width="640" height="840" role="img" aria-label="Customer QR pass"></canvas>
    </div>
    <p class="customer-pass-help">Print a pass for your customer, or save the image to send to them. Scan it when they return to fill their booking details.</p>
    <p class="customer-pass-message" role="status"></p>
    <footer class="customer-pass-actions">
      <button type="button" class="button secondary" data-print-pass>Print customer pass</button>
      <button type="button" class="button primary" data-save-pass>Save pass image</button>
    </footer>`);

const { openRegularCustomerConfirmation, openCustomerPass, closeRegularCustomerDialogs } = (() => {
  const NO_WORKSPACE = 'This workspace is no longer available for changes.';
  const PROMOTED = 'Customer marked as regular. You can now generate their QR pass.';
  const PROMOTION_FAILED = 'Could not save this change. Please try again.';
  const PASS_FAILED = 'Could not create the customer pass. Please try again.';
  const PRINT_FAILED = 'Unable to open printing. Save the pass image and print it from your image viewer.';
  const PASS_SAVED = 'Pass saved. You can now print or send the image.';
  const SAVE_CANCELLED = 'Save cancelled.';
  const SAVE_FAILED = 'Could not save the pass. Please try another location.';
  const PASS_FILE_NAME = 'orvane-customer-pass.png';
  const VIEW_PASS = 'View QR pass';

  // The pass card: 640 x 840, every text centred on x = 320.
  const PASS = {
    width: 640, height: 840, centre: 320, band: 142, textWidth: 560,
    codeSpan: 380, codeQuietModules: 8, codeTop: 190, quietModules: 4,
    paper: '#ffffff', bandColour: '#e5f0ff', ink: '#193d69', dark: '#000000', footnote: '#50647e',
  };

  // The client being confirmed; the pass dialog's message line.
  let promotedClientId = '';
  const passCanvas = customerPassDialog.querySelector('canvas');
  const passMessage = customerPassDialog.querySelector('.customer-pass-message');
  const saveButton = customerPassDialog.querySelector('[data-save-pass]');

  function clientOf(booking, id) {
    return Array.isArray(booking?.clients) ? booking.clients.find((client) => client.id === id) : undefined;
  }

  // --- Promotion ---------------------------------------------------------------

  function promotionPart(selector) {
    return regularCustomerDialog.querySelector(selector);
  }

  function openRegularCustomerConfirmation(id) {
    if (!workspaceReady || regularCustomerDialog.open) return;
    const client = clientOf(db, id);
    if (!client || client.regular === true) return;
    promotionSession = workspaceSession;
    promotedClientId = client.id;
    const name = String(client.name ?? '');
    promotionPart('.regular-customer-name').textContent = name;
    promotionPart('.regular-customer-card-name').textContent = name;
    promotionPart('.regular-customer-initials').textContent = initials(name);
    promotionPart('.regular-customer-error').textContent = '';
    // The dialog opens on its Cancel (autofocus): a stray Enter changes nothing.
    regularCustomerDialog.showModal();
  }

  async function confirmRegularCustomer() {
    const error = promotionPart('.regular-customer-error');
    if (workspaceSession !== promotionSession) {
      error.textContent = NO_WORKSPACE;
      return;
    }
    const client = clientOf(db, promotedClientId);
    if (!client || client.regular === true) {
      regularCustomerDialog.close();
      return;
    }
    // Busy, not disabled: the pressed button keeps the focus, and a refused
    // save leaves it there beside the failure for another try. The dialog is
    // the promotion's work: nothing in it reacts, and Escape waits.
    const work = beginWork(promotionPart('[data-confirm-regular]'),
      { task: regularCustomerDialog, dialog: regularCustomerDialog });
    try {
      const copy = structuredClone(db);
      clientOf(copy, promotedClientId).regular = true;
      const saved = await persist(copy);
      if (workspaceSession !== promotionSession) return;
      if (!saved) {
        error.textContent = PROMOTION_FAILED;
        return;
      }
      regularCustomerDialog.close();
      render();
      toast(PROMOTED, 'success');
    } finally {
      work.end();
    }
  }

  // While a promotion is being saved nothing in the dialog reacts, and
  // Escape does not close it.
  regularCustomerDialog.addEventListener('click', (event) => {
    if (isWorking(regularCustomerDialog) || !(event.target instanceof Element)) return;
    if (event.target.closest('[data-close-regular], [data-cancel-regular]')) regularCustomerDialog.close();
    else if (event.target.closest('[data-confirm-regular]')) confirmRegularCustomer();
  });

  // --- The pass ----------------------------------------------------------------

  // The QR code of `payload`: its size chosen by the encoder, level M, bytes.
  function passCode(payload) {
    const code = qrcode(0, 'M');
    code.addData(payload, 'Byte');
    code.make();
    return code;
  }

  function paintText(context, text, font, y, colour) {
    context.font = font;
    context.fillStyle = colour;
    context.fillText(text, PASS.centre, y, PASS.textWidth);
  }

  function paintCode(context, code) {
    const modules = code.getModuleCount();
    const cell = Math.floor(PASS.codeSpan / (modules + PASS.codeQuietModules));
    const left = Math.floor((PASS.width - modules * cell) / 2);
    const top = PASS.codeTop + PASS.quietModules * cell;
    context.fillStyle = PASS.dark;
    for (let row = 0; row < modules; row += 1) {
      for (let column = 0; column < modules; column += 1) {
        if (code.isDark(row, column)) context.fillRect(left + column * cell, top + row * cell, cell, cell);
      }
    }
  }

  function paintPass(business, name, code) {
    passCanvas.width = PASS.width;
    passCanvas.height = PASS.height;
    const context = passCanvas.getContext('2d');
    if (!context) throw new Error('The pass cannot be painted.');
    context.textAlign = 'center';
    context.textBaseline = 'alphabetic';
    context.fillStyle = PASS.paper;
    context.fillRect(0, 0, PASS.width, PASS.height);
    context.fillStyle = PASS.bandColour;
    context.fillRect(0, 0, PASS.width, PASS.band);
    paintText(context, business, '600 26px sans-serif', 62, PASS.ink);
    paintText(context, 'YOUR CUSTOMER PASS', '15px sans-serif', 106, PASS.ink);
    paintCode(context, code);
    paintText(context, name, '600 27px sans-serif', 624, PASS.ink);
    paintText(context, 'Show this QR pass at your next visit', '17px sans-serif', 710, PASS.ink);
    paintText(context, 'ORVANE BOOKINGS · CUSTOMER PASS', '12px sans-serif', 780, PASS.footnote);
  }

  // The client's code, made and stored first when they have none: a pass is
  // never shown before its code is in the saved document. Null when the
  // save failed (persist has said so).
  async function storedPassCode(client) {
    if (typeof client.passCode === 'string' && client.passCode) return client.passCode;
    const code = crypto.randomUUID();
    const copy = structuredClone(db);
    clientOf(copy, client.id).passCode = code;
    if (!await persist(copy)) return null;
    showPassStored(client.id);
    return code;
  }

  // The Clients page stays as the owner left it, on the table page they
  // were on: only the client's button learns that the pass exists.
  function showPassStored(id) {
    for (const button of document.querySelectorAll('#content [data-customer-pass]')) {
      if (button.dataset.customerPass === id) button.textContent = VIEW_PASS;
    }
  }

  // `button`, the Clients page's button pressed for it, is busy while a new
  // code is stored; the pass dialog is the work (one pass at a time).
  async function openCustomerPass(id, button = null) {
    if (isWorking(customerPassDialog) || !workspaceReady) return;
    const client = clientOf(db, id);
    if (!client || client.regular !== true) return;
    const work = beginWork(button, { task: customerPassDialog });
    try {
      const session = workspaceSession;
      const code = await storedPassCode(client);
      if (code === null || session !== workspaceSession) return;
      const name = clientOf(db, id)?.name ?? client.name;
      paintPass(String(db.settings?.business ?? ''), String(name ?? ''), passCode(customerPassPayload(code)));
      showPassMessage('');
      if (!customerPassDialog.open) customerPassDialog.showModal();
    } catch {
      toast(PASS_FAILED);
    } finally {
      work.end();
    }
  }

  function showPassMessage(text, tone = '') {
    passMessage.textContent = text;
    passMessage.dataset.tone = tone;
  }

  function printPass() {
    if (!customerPassDialog.open) return;
    showPassMessage('');
    try {
      window.print();
    } catch {
      showPassMessage(PRINT_FAILED, 'error');
    }
  }

  function passImage() {
    return new Promise((resolve, reject) => {
      passCanvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('The pass image is empty.'))), 'image/png');
    });
  }

  // The core's own text of a failed export is never shown: whatever went
  // wrong, the owner is asked to try another location.
  async function savePass() {
    const work = beginWork(saveButton);
    if (!work) return;
    showPassMessage('');
    try {
      const blob = await passImage();
      if (!window.desktop) {
        downloadFile(blob, PASS_FILE_NAME);
        return;
      }
      const saved = await window.desktop.exportCustomerPass(new Uint8Array(await blob.arrayBuffer()));
      if (saved === true) showPassMessage(PASS_SAVED, 'success');
      else if (saved === false) showPassMessage(SAVE_CANCELLED);
      else throw new Error('The pass export gave no answer.');
    } catch {
      showPassMessage(SAVE_FAILED, 'error');
    } finally {
      work.end();
    }
  }

  customerPassDialog.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    if (event.target.closest('[data-close-pass]')) customerPassDialog.close();
    else if (event.target.closest('[data-print-pass]')) printPass();
    else if (event.target.closest('[data-save-pass]')) savePass();
  });

  // --- The Clients page's buttons -------------------------------------------------

  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    const promote = event.target.closest('[data-promote-client]');
    if (promote) openRegularCustomerConfirmation(promote.dataset.promoteClient);
    const pass = event.target.closest('[data-customer-pass]');
    if (pass) openCustomerPass(pass.dataset.customerPass, pass);
  });

  function closeRegularCustomerDialogs() {
    for (const dialog of [regularCustomerDialog, customerPassDialog]) {
      if (dialog.open) dialog.close();
    }
  }

  return { openRegularCustomerConfirmation, openCustomerPass, closeRegularCustomerDialogs };
})();
