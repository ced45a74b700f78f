// The Services page and the catalogue dialog in the browser against the real
// core: the page, its cards and count line, creating fixed and duration-priced
// services (the reference rate followed as the owner types), editing,
// every refusal of the form (a price in cents, as the booking dialog takes
// it; a stored price with more decimals is kept by an edit of another field), a save the core refuses, a cancelled edit
// followed by "Add service", an edit under way when an earlier save finishes,
// paging past ten cards, and screenshots of the page and the dialog in both
// themes at 1440 and 600 pixels.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { storedDocument, waitForAlert } from './support/editor.mjs';
import { holdAQuickStatusChange, releaseSaves } from './support/saves.mjs';
import { openWorkspace, photograph } from './support/workspace-page.mjs';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const INVALID_SERVICE = 'Enter a valid duration (5-480 minutes) and a non-negative price.';
const PRICE_IN_CENTS = 'Enter a price with no more than two decimal places.';
const DURATION_SUMMARY = 'Set the price for this duration. Changing duration updates the price automatically; entering a new price sets a new rate.';
const FIXED_SUMMARY = 'One fixed price, regardless of appointment duration.';

// Haircut (fixed), Colour (priced by duration from 60 minutes for 100) and
// one booking of the haircut.
function salon() {
  return new BookingDocument()
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .service({ name: 'Colour', duration: 90, price: 150, pricingMode: 'duration', baseDuration: 60, basePrice: 100 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: 1, time: '10:00' });
}

async function openServices(openWindow, width = 1440) {
  const opened = await openWorkspace(openWindow);
  await opened.page.setViewportSize({ width, height: 900 });
  await opened.page.click('#nav [data-page="Services"]');
  await opened.page.evaluate(() => finishEntrances());
  return opened;
}

const cards = (page) => page.$$eval('#service-cards .service-card', (shown) => shown.map((card) => ({
  name: card.querySelector('h3').textContent,
  facts: card.querySelector('.service-card-facts').textContent.replace(/\s+/g, ' ').trim(),
  rate: card.querySelector('.service-card-rate').textContent,
  edit: card.querySelector('[data-catalog-edit]').dataset.catalogEdit,
  hidden: card.hidden,
})));

const dialog = (page) => page.evaluate(() => {
  const form = document.getElementById('service-form');
  const field = (name) => form.elements.namedItem(name);
  return {
    open: catalogDialog.open,
    inDialog: catalogDialog.contains(form),
    shownForms: [...catalogDialog.querySelectorAll('form')].filter((shown) => !shown.hidden).map((shown) => shown.id),
    labelledBy: catalogDialog.getAttribute('aria-labelledby'),
    heading: form.querySelector('h2').textContent,
    submit: form.querySelector('[type="submit"]').textContent,
    cancelShown: !form.querySelector('[data-action="cancel-catalog"]').hidden,
    error: form.querySelector('.catalog-form-error').textContent,
    values: {
      recordId: field('recordId').value, name: field('name').value,
      mode: form.querySelector('[name="pricingMode"]:checked').value,
      duration: field('duration').value, price: field('price').value,
    },
    summary: form.querySelector('.pricing-summary').textContent,
    focused: document.activeElement?.name ?? null,
  };
});

async function openAddService(page) {
  await page.click('[data-open-catalog="service-form"]');
  await page.waitForFunction(() => catalogDialog.open);
}

async function fillService(page, { name, mode, duration, price }) {
  if (name !== undefined) await page.fill('#service-name', name);
  if (mode !== undefined) await page.check(`#service-form [name="pricingMode"][value="${mode}"]`);
  if (duration !== undefined) await page.fill('#service-duration', String(duration));
  if (price !== undefined) await page.fill('#service-price', String(price));
}

// The service's own fields as the core stores them: a record without a
// reference rate comes back with null in its place.
function stored(service) {
  const { id, name, duration, price, pricingMode, baseDuration = null, basePrice = null } = service;
  return { id, name, duration, price, pricingMode, baseDuration, basePrice };
}

const submit = (page) => page.click('#service-form [type="submit"]');

// A successful save closes the dialog (the page is drawn again), then alerts.
async function saved(page, alert) {
  await page.waitForFunction(() => !catalogDialog.open);
  await waitForAlert(page, alert);
}
const formError = (page) => page.textContent('#service-form .catalog-form-error');

const browser = useBrowser();

describe('the services page', () => {
  browser.test('shows a card per service with its duration, price and rate, a count line and the create button',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openServices(openWindow);
      assert.equal(await page.textContent('#content h1'), 'Service catalog');
      assert.equal(await page.textContent('#content .page-subtitle'), 'Create the services your clients come back for.');
      assert.equal((await page.textContent('.catalog-count')).replace(/\s+/g, ' ').trim(), '3 services registered');
      assert.equal(await page.getAttribute('.catalog-count', 'role'), 'status');
      const money = await page.evaluate(() => [money(2500), money(150), money(100), money(0)]);
      const shown = await cards(page);
      assert.deepEqual(shown.map((card) => card.edit), await page.evaluate(() => db.services.map(({ id }) => id)),
        'the cards stand in document order');
      assert.deepEqual(shown.map(({ hidden, ...card }) => card).sort((a, b) => a.edit.localeCompare(b.edit)), [
        { name: 'Haircut', facts: `45 minutes ${money[0]}`, rate: 'Fixed price', edit: 'v1' },
        { name: 'Colour', facts: `90 minutes ${money[1]}`, rate: `${money[2]} per 60 min`, edit: 'v2' },
        { name: HOSTILE_NAME, facts: `30 minutes ${money[3]}`, rate: 'Fixed price', edit: 'v3' },
      ]);
      assert.equal(await page.$$eval('#content img', (images) => images.length), 0, 'a name never becomes markup');
      assert.equal(await page.$$eval('#service-cards .card', (shown) => shown.length), 3);

      // The form left the page for the dialog; one create button stands right
      // after the page head.
      assert.equal(await page.$$eval('#content form', (forms) => forms.length), 0);
      assert.equal(await page.evaluate(() => document.querySelector('.page-title').nextElementSibling.className),
        'catalog-actions');
      assert.deepEqual(await page.$$eval('.catalog-actions button', (buttons) =>
        buttons.map((button) => [button.textContent, button.dataset.openCatalog, button.className])),
      [['+Add service', 'service-form', 'button primary']]);
      assert.deepEqual(await page.evaluate(() => [...catalogDialog.children].map((child) => child.tagName)),
        ['HEADER', 'FORM']);
      assert.equal(await page.textContent('#catalog-dialog .eyebrow'), 'WORKSPACE DETAILS');
      assert.equal(await page.getAttribute('[data-close-catalog]', 'aria-label'), 'Close dialog');
      await photograph(page, screenshot, 'services');
      assert.deepEqual(problems, []);
    }, { document: salon().service({ name: HOSTILE_NAME }).build() });

  browser.test('with no services it says so, in the singular once one is registered',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openServices(openWindow);
      assert.equal((await page.textContent('.catalog-count')).replace(/\s+/g, ' ').trim(), '0 services registered');
      assert.equal(await page.textContent('#service-cards'),
        'No services registered yet. Add your first service to get started.');
      await photograph(page, screenshot, 'services-empty');
      await openAddService(page);
      await fillService(page, { name: '  Beard trim  ', duration: 20, price: 0 });
      await submit(page);
      await saved(page, 'Service registered');
      assert.equal((await page.textContent('.catalog-count')).replace(/\s+/g, ' ').trim(), '1 service registered');
      const [service] = (await storedDocument(host)).services;
      assert.equal(typeof service.id, 'string');
      assert.deepEqual(stored({ ...service, id: 'x' }), {
        id: 'x', name: 'Beard trim', duration: 20, price: 0, pricingMode: 'fixed', baseDuration: null, basePrice: null,
      });
      assert.deepEqual(problems, []);
    }, { document: new BookingDocument().build() });
});

describe('the service form', () => {
  browser.test('opens empty with its starting values; a duration-based price follows the reference rate',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openServices(openWindow);
      await openAddService(page);
      assert.deepEqual(await dialog(page), {
        open: true, inDialog: true, shownForms: ['service-form'], labelledBy: 'service-form-title',
        heading: 'Add service', submit: 'Add service', cancelShown: true, error: '',
        values: { recordId: '', name: '', mode: 'fixed', duration: '30', price: '0' },
        summary: FIXED_SUMMARY, focused: 'name',
      });
      assert.deepEqual(await page.$$eval('#service-form label, #service-form legend', (labels) =>
        labels.map((label) => label.textContent)),
      ['Service name', 'Pricing option', 'Fixed price', 'Duration-based', 'Duration (minutes)', 'Price']);

      await fillService(page, { name: 'Balayage', mode: 'duration' });
      assert.equal((await dialog(page)).summary, DURATION_SUMMARY);
      await fillService(page, { duration: 60, price: 100 });
      await fillService(page, { duration: 90 });
      assert.equal(await page.inputValue('#service-price'), '150.00');
      assert.equal(await page.isEditable('#service-price'), true);
      // A new price sets a new rate: 120 for 90 minutes.
      await fillService(page, { price: 120 });
      await fillService(page, { duration: 45 });
      assert.equal(await page.inputValue('#service-price'), '60.00');
      assert.deepEqual(await page.evaluate(() => serviceFormRate(document.getElementById('service-form'))),
        { duration: 90, price: 120 });
      await photograph(page, screenshot, 'service-dialog');

      await submit(page);
      await saved(page, 'Service registered');
      assert.equal(await page.evaluate(() => catalogDialog.open), false);
      const service = (await storedDocument(host)).services.find((candidate) => candidate.name === 'Balayage');
      assert.deepEqual(stored({ ...service, id: 'x' }), {
        id: 'x', name: 'Balayage', duration: 45, price: 60, pricingMode: 'duration', baseDuration: 90, basePrice: 120,
      });
      assert.equal((await cards(page)).at(-1).rate, `${await page.evaluate(() => money(120))} per 90 min`);
      assert.deepEqual(problems, []);
    }, { document: salon().build() });

  browser.test('refuses an empty name, a name taken in other letter case and values out of range, saving nothing',
    async ({ host, openWindow }) => {
      const { page, problems } = await openServices(openWindow);
      const before = (await storedDocument(host)).services;
      await openAddService(page);
      const cases = [
        [{ name: '   ' }, 'Please enter a service name.'],
        [{ name: 'hAIRCUT' }, 'A service with that name already exists.'],
        [{ name: 'Scalp care', duration: 4 }, INVALID_SERVICE],
        [{ duration: 481 }, INVALID_SERVICE],
        [{ duration: '30.5' }, INVALID_SERVICE],
        [{ duration: '' }, INVALID_SERVICE],
        [{ duration: 30, price: -1 }, INVALID_SERVICE],
        [{ price: '' }, INVALID_SERVICE],
        [{ mode: 'duration', duration: 3, price: 10 }, INVALID_SERVICE],
        // 30 minutes priced from a reference of 3 minutes: the reference is refused.
        [{ duration: 30 }, INVALID_SERVICE],
        [{ duration: 30, price: -5 }, INVALID_SERVICE],
        // The booking dialog takes a price in cents: so does the service.
        [{ mode: 'fixed', price: '12.345' }, PRICE_IN_CENTS],
        [{ price: '0.001' }, PRICE_IN_CENTS],
        [{ price: '1e-3' }, PRICE_IN_CENTS],
        [{ mode: 'duration', duration: 60, price: '10.005' }, PRICE_IN_CENTS],
      ];
      for (const [values, refusal] of cases) {
        await fillService(page, values);
        await submit(page);
        assert.equal(await formError(page), refusal, JSON.stringify(values));
        assert.equal(await page.evaluate(() => catalogDialog.open), true);
      }
      assert.deepEqual((await storedDocument(host)).services, before);

      // A price of 0 is a price.
      await fillService(page, { mode: 'fixed', duration: 30, price: 0 });
      await submit(page);
      await saved(page, 'Service registered');
      assert.equal((await storedDocument(host)).services.length, before.length + 1);
      assert.deepEqual(problems, []);
    }, { document: salon().build() });

  browser.test('takes a price of two decimals as it is', async ({ host, openWindow }) => {
    const { page, problems } = await openServices(openWindow);
    await openAddService(page);
    await fillService(page, { name: 'Gel polish', duration: 30, price: '12.34' });
    await submit(page);
    await saved(page, 'Service registered');
    const service = (await storedDocument(host)).services.find((candidate) => candidate.name === 'Gel polish');
    assert.equal(service.price, 12.34);
    assert.deepEqual(problems, []);
  }, { document: salon().build() });

  browser.test('a save the core refuses keeps the dialog and its values and says so in the error line',
    async ({ host, desktop, openWindow }) => {
      const { page, problems } = await openServices(openWindow);
      await openAddService(page);
      await fillService(page, { name: 'Hand spa', duration: 40, price: 1800 });
      desktop.refuse('save_bookings', 'Storage limit exceeded');
      await submit(page);
      await page.waitForFunction(() =>
        document.querySelector('#service-form .catalog-form-error').textContent !== '');
      assert.equal(await formError(page), 'Unable to save. Please try again.');
      const state = await dialog(page);
      assert.deepEqual([state.open, state.values.name, state.values.price], [true, 'Hand spa', '1800']);
      assert.equal(await page.isEnabled('#service-form [type="submit"]'), true);
      assert.equal((await storedDocument(host)).services.length, 2);

      desktop.allow('save_bookings');
      await submit(page);
      await saved(page, 'Service registered');
      assert.equal((await storedDocument(host)).services.length, 3);
      assert.ok(problems.every((problem) => !problem.startsWith('page error')), problems.join('\n'));
    }, { document: salon().build() });
});

describe('editing a service', () => {
  browser.test('copies the record into the form; a rename keeps the bookings\' service name',
    async ({ host, openWindow }) => {
      const { page, problems } = await openServices(openWindow);
      await page.click('[data-catalog-edit="v1"]');
      assert.deepEqual(await dialog(page), {
        open: true, inDialog: true, shownForms: ['service-form'], labelledBy: 'service-form-title',
        heading: 'Edit service', submit: 'Save changes', cancelShown: true, error: '',
        values: { recordId: 'v1', name: 'Haircut', mode: 'fixed', duration: '45', price: '2500' },
        summary: FIXED_SUMMARY, focused: 'name',
      });
      // Its own name in other letter case is no clash.
      await fillService(page, { name: 'HAIRCUT', price: 2700 });
      await submit(page);
      await saved(page, 'Service updated');
      let document = await storedDocument(host);
      const haircut = () => stored(document.services.find(({ id }) => id === 'v1'));
      assert.deepEqual(haircut(), {
        id: 'v1', name: 'HAIRCUT', duration: 45, price: 2700, pricingMode: 'fixed', baseDuration: null, basePrice: null,
      });

      await page.click('[data-catalog-edit="v1"]');
      await fillService(page, { name: 'Signature cut', duration: 60 });
      await submit(page);
      await saved(page, 'Service updated');
      document = await storedDocument(host);
      assert.deepEqual([document.services.length, haircut().name], [2, 'Signature cut']);
      const [booking] = document.appointments;
      assert.deepEqual([booking.service, booking.duration, booking.price], ['Haircut', 45, 2500]);
      assert.deepEqual(problems, []);
    }, { document: salon().build() });

  browser.test('a duration-priced service restores its rate; switching it to a fixed price drops the rate',
    async ({ host, openWindow }) => {
      const { page, problems } = await openServices(openWindow);
      await page.click('[data-catalog-edit="v2"]');
      const state = await dialog(page);
      assert.deepEqual([state.heading, state.values.mode, state.values.duration, state.values.price, state.summary],
        ['Edit service', 'duration', '90', '150', DURATION_SUMMARY]);
      assert.deepEqual(await page.evaluate(() => serviceFormRate(document.getElementById('service-form'))),
        { duration: 60, price: 100 });
      await fillService(page, { duration: 30 });
      assert.equal(await page.inputValue('#service-price'), '50.00');

      await fillService(page, { mode: 'fixed', price: 75 });
      assert.equal((await dialog(page)).summary, FIXED_SUMMARY);
      await submit(page);
      await saved(page, 'Service updated');
      assert.deepEqual(stored((await storedDocument(host)).services.find(({ id }) => id === 'v2')), {
        id: 'v2', name: 'Colour', duration: 30, price: 75, pricingMode: 'fixed', baseDuration: null, basePrice: null,
      });
      assert.equal((await cards(page)).find((card) => card.edit === 'v2').rate, 'Fixed price');
      assert.deepEqual(problems, []);
    }, { document: salon().build() });

  browser.test('a stored price with more decimals is kept by an edit of another field; a new one is refused',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openServices(openWindow);
      await page.click('[data-catalog-edit="v3"]');
      assert.equal((await dialog(page)).values.price, '12.345');
      await fillService(page, { name: 'Gel polish deluxe' });
      await submit(page);
      await saved(page, 'Service updated');
      const polish = async () => stored((await storedDocument(host)).services.find(({ id }) => id === 'v3'));
      assert.deepEqual(await polish(), {
        id: 'v3', name: 'Gel polish deluxe', duration: 30, price: 12.345, pricingMode: 'fixed', baseDuration: null,
        basePrice: null,
      });

      const before = await storedDocument(host);
      await page.click('[data-catalog-edit="v3"]');
      await fillService(page, { price: '12.346' });
      await submit(page);
      assert.equal(await formError(page), PRICE_IN_CENTS);
      assert.equal(await page.evaluate(() => catalogDialog.open), true);
      await screenshot(page, 'price-in-cents-refused');
      assert.deepEqual(await storedDocument(host), before);
      await fillService(page, { price: '12.35' });
      await submit(page);
      await saved(page, 'Service updated');
      assert.equal((await polish()).price, 12.35);
      assert.deepEqual(problems, []);
    }, { document: salon().service({ name: 'Gel polish', duration: 30, price: 12.345 }).build() });

  browser.test('after a cancelled edit, "Add service" opens an empty form that adds a new service',
    async ({ host, openWindow }) => {
      const { page, problems } = await openServices(openWindow);
      const before = (await storedDocument(host)).services;
      await page.click('[data-catalog-edit="v2"]');
      await fillService(page, { name: 'Changed but cancelled' });
      await page.click('#service-form [data-action="cancel-catalog"]');
      assert.equal(await page.evaluate(() => catalogDialog.open), false);

      await page.click('[data-catalog-edit="v1"]');
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(() => catalogDialog.open), false);

      await page.click('[data-catalog-edit="v1"]');
      await page.click('[data-close-catalog]');
      assert.equal(await page.evaluate(() => catalogDialog.open), false);

      await openAddService(page);
      const state = await dialog(page);
      assert.deepEqual([state.heading, state.submit, state.values],
        ['Add service', 'Add service', { recordId: '', name: '', mode: 'fixed', duration: '30', price: '0' }]);
      await fillService(page, { name: 'Head massage', duration: 25, price: 900 });
      await submit(page);
      await saved(page, 'Service registered');
      const after = (await storedDocument(host)).services;
      assert.deepEqual(after.map((service) => service.name).sort(), ['Colour', 'Haircut', 'Head massage']);
      assert.deepEqual(after.filter(({ id }) => id === 'v1' || id === 'v2').map(stored),
        before.filter(({ id }) => id === 'v1' || id === 'v2').map(stored));
      assert.deepEqual(problems, []);
    }, { document: salon().build() });

  browser.test('an edit button whose service is gone opens nothing', async ({ openWindow }) => {
    const { page, problems } = await openServices(openWindow);
    await page.evaluate(() => catalogEdit('missing'));
    assert.equal(await page.evaluate(() => catalogDialog.open), false);
    assert.deepEqual(problems, []);
  }, { document: salon().build() });
});

describe('an edit under way when an earlier save finishes', () => {
  browser.test('keeps the dialog and what the owner typed; their own save then keeps both changes',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openServices(openWindow);
      await holdAQuickStatusChange(page, 'a1', 'Completed');
      await page.click('#nav [data-page="Services"]');
      await page.click('[data-catalog-edit="v1"]');
      await fillService(page, { price: 2700 });
      await fillService(page, { name: 'Haircut & styling' });
      await releaseSaves(page);
      await waitForAlert(page, 'Appointment status updated');

      const state = await dialog(page);
      assert.deepEqual([state.open, state.shownForms, state.heading, state.submit, state.focused], [
        true, ['service-form'], 'Edit service', 'Save changes', 'name']);
      assert.deepEqual(state.values,
        { recordId: 'v1', name: 'Haircut & styling', mode: 'fixed', duration: '45', price: '2700' });
      // The page behind was drawn again; the owner types on where they were.
      assert.equal((await storedDocument(host)).appointments[0].status, 'Completed');
      await page.keyboard.type(' deluxe');
      await screenshot(page, 'edit-kept-after-earlier-save');
      await submit(page);
      await saved(page, 'Service updated');
      const document = await storedDocument(host);
      assert.deepEqual(stored(document.services.find(({ id }) => id === 'v1')), {
        id: 'v1', name: 'Haircut & styling deluxe', duration: 45, price: 2700, pricingMode: 'fixed',
        baseDuration: null, basePrice: null,
      });
      assert.equal(document.appointments[0].status, 'Completed');
      assert.deepEqual((await cards(page)).find(({ edit }) => edit === 'v1').name, 'Haircut & styling deluxe');
      assert.deepEqual(problems, []);
    }, { document: salon().build() });
});

describe('paging the service cards', () => {
  browser.test('shows ten cards a page and the rest on the next', async ({ openWindow, screenshot }) => {
    const { page, problems } = await openServices(openWindow);
    const visible = async () => (await cards(page)).filter((card) => !card.hidden).map((card) => card.name);
    const names = Array.from({ length: 12 }, (_, index) => `Treatment ${String(index + 1).padStart(2, '0')}`);
    assert.deepEqual(await visible(), names.slice(0, 10));
    assert.equal(await page.textContent('.service-pagination .pagination-summary'), 'Showing 1–10 of 12 services');
    await page.click('.service-pagination [data-paging-role="next"]');
    assert.deepEqual(await visible(), names.slice(10));
    assert.equal((await page.textContent('.catalog-count')).replace(/\s+/g, ' ').trim(), '12 services registered');
    await page.click('.service-pagination [data-paging-role="previous"]');
    await photograph(page, screenshot, 'services-paged');
    assert.deepEqual(problems, []);
  }, {
    document: Array.from({ length: 12 }, (_, index) => index)
      .reduce((builder, index) => builder.service({
        name: `Treatment ${String(index + 1).padStart(2, '0')}`, duration: 30 + index * 5, price: 1000 + index * 250,
      }), new BookingDocument()).build(),
  });
});

// The Employees page's two forms as that page hands them over: a registration
// block after the page's own content, the role form without a Cancel button.
const EMPLOYEE_PAGE = `
  <div class="page-title"><div class="page-title-text"><h1>Employees</h1></div></div>
  <section class="panel employees-list"><p>The team</p></section>
  <section class="registration-block">
    <form id="team-form" novalidate>
      <input type="hidden" name="recordId" value="s9">
      <h2>Register employee</h2>
      <input name="employeeCode" type="text" readonly>
      <input name="name" type="text" value="Left from before">
      <select name="role" class="role-select"><option>Owner</option><option>Employee</option></select>
      <span data-employee-preview></span>
      <input type="hidden" name="photo" value="data:image/png;base64,AAAA">
      <div class="catalog-form-actions">
        <button type="button" data-action="cancel-catalog" hidden>Cancel</button>
        <button type="submit">Register employee</button>
      </div>
    </form>
    <form id="role-form" novalidate>
      <input type="hidden" name="originalRole" value="Manager">
      <h2>Add role</h2>
      <p data-role-preview>✦ New role</p>
      <input name="role" type="text">
      <input name="color" type="color" value="#538bc6">
      <div class="catalog-form-actions"><button type="submit">Save role</button></div>
    </form>
  </section>`;

describe('the catalogue dialog on the Employees page', () => {
  browser.test('takes both forms in order, removes their block, opens each reset with its label, edits an employee',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.click('#nav [data-page="Employees"]');
      await page.evaluate((markup) => {
        document.getElementById('content').innerHTML = markup;
        organizeCatalogForms(document.getElementById('content'));
      }, EMPLOYEE_PAGE);
      assert.deepEqual(await page.evaluate(() => ({
        forms: [...catalogDialog.querySelectorAll('form')].map((form) => [form.id, form.hidden]),
        headings: [...catalogDialog.querySelectorAll('form h2')].map((heading) => heading.id),
        cancels: [...catalogDialog.querySelectorAll('form')].map((form) =>
          [...form.querySelectorAll('[data-action="cancel-catalog"]')].map((button) => [button.textContent, button.hidden])),
        errorLines: [...catalogDialog.querySelectorAll('form')].map((form) =>
          form.querySelectorAll('.catalog-form-error[role="alert"]').length),
        blockGone: !document.querySelector('#content .registration-block'),
        listKept: Boolean(document.querySelector('#content .employees-list')),
        buttons: [...document.querySelectorAll('#content .catalog-actions button')].map((button) =>
          [button.textContent, button.dataset.openCatalog, button.className]),
      })), {
        forms: [['team-form', true], ['role-form', true]],
        headings: ['team-form-title', 'role-form-title'],
        cancels: [[['Cancel', false]], [['Cancel', false]]],
        errorLines: [1, 1],
        blockGone: true,
        listKept: true,
        buttons: [['+Register employee', 'team-form', 'button primary'], ['+Add role', 'role-form', 'button secondary']],
      });

      await page.click('[data-open-catalog="team-form"]');
      assert.deepEqual(await page.evaluate(() => {
        const form = document.getElementById('team-form');
        const value = (name) => form.elements.namedItem(name).value;
        return {
          open: catalogDialog.open, labelledBy: catalogDialog.getAttribute('aria-labelledby'),
          shown: [...catalogDialog.querySelectorAll('form')].filter((shown) => !shown.hidden).map((shown) => shown.id),
          heading: form.querySelector('h2').textContent, submit: form.querySelector('[type="submit"]').textContent,
          recordId: value('recordId'), photo: value('photo'), code: value('employeeCode'),
          focused: document.activeElement.name,
        };
      }), {
        open: true, labelledBy: 'team-form-title', shown: ['team-form'], heading: 'Register employee',
        submit: 'Register employee', recordId: '', photo: '', code: 'EMP-0002', focused: 'name',
      });
      await page.keyboard.press('Escape');

      await page.click('[data-open-catalog="role-form"]');
      assert.deepEqual(await page.evaluate(() => {
        const form = document.getElementById('role-form');
        return {
          shown: [...catalogDialog.querySelectorAll('form')].filter((shown) => !shown.hidden).map((shown) => shown.id),
          heading: form.querySelector('h2').textContent, submit: form.querySelector('[type="submit"]').textContent,
          originalRole: form.elements.namedItem('originalRole').value, focused: document.activeElement.name,
        };
      }), { shown: ['role-form'], heading: 'Add role', submit: 'Add role', originalRole: '', focused: 'role' });
      await page.click('#role-form [data-action="cancel-catalog"]');
      assert.equal(await page.evaluate(() => catalogDialog.open), false);

      // Editing an employee copies the record's fields into the employee form.
      assert.deepEqual(await page.evaluate(() => {
        catalogEdit('s1');
        const form = document.getElementById('team-form');
        const value = (name) => form.elements.namedItem(name).value;
        return {
          open: catalogDialog.open, heading: form.querySelector('h2').textContent,
          submit: form.querySelector('[type="submit"]').textContent,
          values: [value('recordId'), value('employeeCode'), value('name'), value('role'), value('photo')],
        };
      }), {
        open: true, heading: 'Edit employee', submit: 'Save changes',
        values: ['s1', 'EMP-0001', 'Workspace owner', 'Owner', ''],
      });
      assert.deepEqual(problems, []);
    }, { document: salon().build() });
});
