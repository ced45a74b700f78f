// The Employees page in the browser against the real core: the table with
// codes, avatars and role badges, the filters (focus and caret kept), the
// "Team roles" cards, registering and editing employees with every refusal,
// adding and renaming roles (adding relabels nobody, not even employees
// without a role; the role filter follows a rename only once it is stored), photos (a 3000 by 2000 image stored as its centred square
// at 192 by 192, a 6 MB file, a file that is no image and one that cannot be
// decoded refused), and screenshots of the page and both forms in both themes
// at 1440 and 600 pixels.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { storedDocument, waitForAlert } from './support/editor.mjs';
import { openWorkspace, photograph } from './support/workspace-page.mjs';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const GIF_PHOTO = 'data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=';
const PHOTO_REFUSED = 'Choose a JPG, PNG or WebP image smaller than 5 MB.';
const PHOTO_UNREADABLE = 'This image could not be opened. Try another photo.';
const UNKNOWN_ROLE = 'Choose an existing role. Add new roles from Team roles first.';

// The owner (s1, EMP-0001), Asha (Manager, EMP-0007), Kamal (Employee, an old
// GIF photo), a hostile name (Employee) and Ruwan, whose role is empty.
function team() {
  const document = new BookingDocument()
    .employee({ name: 'Asha Perera', role: 'Manager', employeeCode: 'EMP-0007' })
    .employee({ name: 'Kamal Fernando', role: 'Employee', employeeCode: 'EMP-0003', photo: GIF_PHOTO })
    .employee({ name: HOSTILE_NAME, role: 'Employee', employeeCode: 'E-7' })
    .employee({ name: 'Ruwan Silva', role: '', employeeCode: 'EMP-0004' })
    .build();
  document.staff[0].employeeCode = 'EMP-0001';
  document.roleColors = { Manager: '#c68b53' };
  return document;
}

async function openEmployees(openWindow, width = 1440) {
  const opened = await openWorkspace(openWindow);
  await opened.page.setViewportSize({ width, height: 900 });
  await opened.page.click('#nav [data-page="Employees"]');
  await opened.page.evaluate(() => finishEntrances());
  return opened;
}

const tableRows = (page) => page.$$eval('#content .team-table tbody tr:not([hidden])', (rows) =>
  rows.map((row) => [...row.cells].map((cell) => cell.innerText.replace(/\s+/g, ' ').trim())));

// The rows in order of their first cell: the store gives employees back in
// an order of its own.
const sortedRows = async (page) => (await tableRows(page)).sort((a, b) => (a[0] < b[0] ? -1 : 1));

const formState = (page, id) => page.evaluate((formId) => {
  const form = document.getElementById(formId);
  return {
    open: catalogDialog.open && !form.hidden,
    heading: form.querySelector('h2').textContent,
    submit: form.querySelector('[type="submit"]').textContent,
    error: form.querySelector('[role="alert"]')?.textContent ?? '',
    values: Object.fromEntries([...form.elements].filter((field) => field.name).map((field) => [field.name, field.value])),
  };
}, id);

async function submitForm(page, id) {
  await page.click(`#${id} [type="submit"]`);
}

async function errorAfterSubmit(page, id) {
  await submitForm(page, id);
  return (await formState(page, id)).error;
}

// Puts a file into a file input the way a picker would. A large file is made
// inside the page, so its bytes never cross the browser's debugging channel,
// which can take longer than Playwright waits on a loaded machine.
async function chooseFile(page, selector, file) {
  if (file.buffer) {
    await page.setInputFiles(selector, file);
    return;
  }
  await page.$eval(selector, (input, { name, mimeType, size }) => {
    const chosen = new DataTransfer();
    chosen.items.add(new File([new Uint8Array(size).fill(1)], name, { type: mimeType }));
    input.files = chosen.files;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, file);
}

// An image file made by the page's own canvas: `paint` names the regions.
async function canvasImage(page, { width, height, type = 'image/png' }) {
  const base64 = await page.evaluate(async ({ width: w, height: h, type: t }) => {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const context = canvas.getContext('2d');
    // Red outside the centred square; inside it yellow on the left half and
    // blue on the right.
    const side = Math.min(w, h);
    const left = (w - side) / 2;
    const top = (h - side) / 2;
    context.fillStyle = '#ff0000';
    context.fillRect(0, 0, w, h);
    context.fillStyle = '#ffff00';
    context.fillRect(left, top, side / 2, side);
    context.fillStyle = '#0000ff';
    context.fillRect(left + side / 2, top, side / 2, side);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, t));
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (let index = 0; index < bytes.length; index += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(index, index + 0x8000));
    }
    return btoa(text);
  }, { width, height, type });
  return Buffer.from(base64, 'base64');
}

// The stored photo's size and the colours at its left and right edges and
// centre, read back through a canvas.
const photoFacts = (page, address) => page.evaluate(async (source) => {
  const image = new Image();
  image.src = source;
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  const at = (x, y) => [...context.getImageData(x, y, 1, 1).data.slice(0, 3)];
  return { width: image.naturalWidth, height: image.naturalHeight, left: at(3, 96), right: at(188, 96) };
}, address);

// What the form decides of a stored employee (the store adds columns of its own).
const facts = ({ employeeCode, name, role, photo }) => ({ employeeCode, name, role, photo: photo ?? null });

const rolesById = (stored) => Object.fromEntries(stored.staff.map((employee) => [employee.id, employee.role]));

const near = (actual, expected) => actual.every((value, index) => Math.abs(value - expected[index]) <= 40);

const browser = useBrowser();

describe('the Employees page', () => {
  browser.test('lists codes, avatars and role badges; role cards count employees; names stay text',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openEmployees(openWindow);
      assert.equal(await page.textContent('#content h1'), 'Employees');
      assert.equal(await page.textContent('#content .page-subtitle'),
        'Register employees, manage roles, and assign each booking to the right person.');
      assert.deepEqual(await page.$$eval('#content [data-open-catalog]', (buttons) =>
        buttons.map((button) => [button.dataset.openCatalog, button.textContent.replace(/\s+/g, ' ').trim()])),
      [['team-form', '+Register employee'], ['role-form', '+Add role']]);
      assert.equal(await page.$$eval('#content form', (forms) => forms.length), 0, 'the forms live in the dialog');
      assert.deepEqual(await page.$$eval('.team-table th', (heads) => heads.map((head) => head.textContent)),
        ['Employee ID', 'Name', 'Position / role', 'Actions']);
      const actions = 'Edit details ↗ Availability';
      assert.deepEqual(await sortedRows(page), [
        ['E-7', `<S ${HOSTILE_NAME}`, 'Employee', actions],
        ['EMP-0001', 'WO Workspace owner', 'Owner', actions],
        ['EMP-0003', 'KF Kamal Fernando', 'Employee', actions],
        ['EMP-0004', 'RS Ruwan Silva', '—', actions],
        ['EMP-0007', 'AP Asha Perera', 'Manager', actions],
      ]);
      assert.equal(await page.textContent('.team-count'), '5 of 5 employees');
      assert.equal(await page.$$eval('#content img', (images) => images.length), 0,
        'a name never becomes markup and a GIF photo shows as initials');
      assert.deepEqual(await page.$eval('.team-table tr:has([data-catalog-edit="s2"])', (row) => ({
        edit: row.querySelector('[data-catalog-edit]').dataset.catalogEdit,
        availability: row.querySelector('[data-employee-availability]').dataset.employeeAvailability,
        avatar: getComputedStyle(row.querySelector('.employee-avatar')).backgroundColor,
        size: [row.querySelector('.employee-avatar').offsetWidth, row.querySelector('.employee-avatar').offsetHeight],
        dot: getComputedStyle(row.querySelector('.role-dot')).backgroundColor,
        untranslated: [...row.querySelectorAll('.role-badge, .employee-avatar')].every((shown) =>
          shown.getAttribute('translate') === 'no'),
      })), {
        edit: 's2', availability: 's2', avatar: 'rgb(198, 139, 83)', size: [42, 42], dot: 'rgb(198, 139, 83)',
        untranslated: true,
      });

      assert.equal(await page.textContent('.team-roles h2'), 'Team roles');
      assert.equal(await page.textContent('.team-roles-head p'), 'Colors shared by everyone in the same position.');
      assert.deepEqual(await page.$$eval('.role-cards .card', (cards) => cards.map((card) =>
        [card.dataset.editRole, card.innerText.replace(/\s+/g, ' ').trim(), getComputedStyle(card.querySelector('.role-dot')).backgroundColor])), [
        ['Owner', 'Owner 1 employees · Edit role ↗', 'rgb(119, 117, 200)'],
        ['Manager', 'Manager 1 employees · Edit role ↗', 'rgb(198, 139, 83)'],
        ['Employee', 'Employee 2 employees · Edit role ↗', 'rgb(98, 131, 165)'],
      ]);
      await photograph(page, screenshot, 'employees');
      assert.deepEqual(problems, []);
    }, { document: team() });

  browser.test('the name filter keeps focus and caret; the role filter and "Clear filters" narrow and widen the list',
    async ({ openWindow }) => {
      const { page, problems } = await openEmployees(openWindow);
      assert.equal(await page.getAttribute('#employee-name-filter', 'placeholder'), 'Search employees…');
      assert.deepEqual(await page.$$eval('#employee-role-filter option', (options) =>
        options.map((option) => [option.value, option.textContent])),
      [['', 'All roles'], ['Owner', 'Owner'], ['Manager', 'Manager'], ['Employee', 'Employee']]);

      await page.click('#employee-name-filter');
      await page.keyboard.type('emp-000');
      assert.deepEqual((await sortedRows(page)).map((row) => row[0]), ['EMP-0001', 'EMP-0003', 'EMP-0004', 'EMP-0007']);
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.type('0');
      assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.value,
        document.activeElement.selectionStart]), ['employee-name-filter', 'emp-0000', 6]);
      assert.deepEqual(await tableRows(page), [['No employees match these filters.']]);
      assert.equal(await page.textContent('.team-count'), '0 of 5 employees');

      await page.fill('#employee-name-filter', '  KAMAL ');
      assert.deepEqual((await tableRows(page)).map((row) => row[1]), ['KF Kamal Fernando']);
      await page.click('[data-action="clear-employees"]');
      assert.equal(await page.inputValue('#employee-name-filter'), '');
      assert.equal((await tableRows(page)).length, 5);

      await page.selectOption('#employee-role-filter', 'Employee');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'employee-role-filter');
      assert.deepEqual((await sortedRows(page)).map((row) => row[0]), ['E-7', 'EMP-0003']);
      assert.equal(await page.textContent('.team-count'), '2 of 5 employees');
      await page.fill('#employee-name-filter', 'asha');
      assert.deepEqual(await tableRows(page), [['No employees match these filters.']]);
      await page.click('[data-action="clear-employees"]');
      assert.equal(await page.inputValue('#employee-role-filter'), '');
      assert.equal((await tableRows(page)).length, 5);
      assert.deepEqual(problems, []);
    }, { document: team() });

  const crowded = new BookingDocument();
  for (let index = 0; index < 11; index += 1) crowded.employee({ name: `Person ${index}` });

  browser.test('twelve employees page by ten', async ({ openWindow }) => {
    const { page, problems } = await openEmployees(openWindow);
    assert.equal(await page.textContent('.table-pagination .pagination-summary'), 'Showing 1–10 of 12');
    assert.equal((await tableRows(page)).length, 10);
    assert.deepEqual(problems, []);
  }, { document: crowded.build() });
});

describe('registering and editing employees', () => {
  browser.test('a new employee gets the next code and the chosen role; editing keeps the code; refusals keep the form',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openEmployees(openWindow);
      await page.click('[data-open-catalog="team-form"]');
      let state = await formState(page, 'team-form');
      assert.equal(state.open, true);
      assert.equal(state.heading, 'Register employee');
      assert.equal(state.submit, 'Register employee');
      assert.equal(state.values.employeeCode, 'EMP-0008');
      assert.equal(await page.getAttribute('#team-form [name="employeeCode"]', 'readonly'), '');
      assert.deepEqual(await page.$$eval('#team-form .role-select option', (options) =>
        options.map((option) => [option.value, option.getAttribute('translate'), getComputedStyle(option).color])), [
        ['Owner', 'no', 'rgb(119, 117, 200)'], ['Manager', 'no', 'rgb(198, 139, 83)'], ['Employee', 'no', 'rgb(98, 131, 165)'],
      ]);
      assert.equal(await page.textContent('#team-form .photo-note'),
        'Optional · JPG, PNG or WebP, up to 5 MB. You can add it later.');
      assert.equal(await page.textContent('#team-form .catalog-form-note'),
        'Your employee ID is created automatically. Role colors keep your team easy to recognize.');
      assert.equal(await page.textContent('#team-form .employee-avatar'), 'Ne', 'the preview shows "New employee"');

      assert.equal(await errorAfterSubmit(page, 'team-form'), 'Please enter a name and role.');
      await page.fill('#team-form [name="name"]', '   ');
      assert.equal(await errorAfterSubmit(page, 'team-form'), 'Please enter a name and role.');
      await page.evaluate(() => {
        const select = document.querySelector('#team-form .role-select');
        select.add(new Option('Ghost role', 'Ghost role', true, true));
      });
      await page.fill('#team-form [name="name"]', 'Dilani Perera');
      assert.equal(await errorAfterSubmit(page, 'team-form'), UNKNOWN_ROLE);

      await page.selectOption('#team-form .role-select', 'Manager');
      assert.equal(await page.textContent('#team-form .employee-avatar'), 'DP');
      // The border's colour follows the role after the field's short transition.
      await page.waitForFunction(() => getComputedStyle(document.querySelector('#team-form .role-select'))
        .borderInlineStartColor === 'rgb(198, 139, 83)');
      await photograph(page, screenshot, 'register-employee');
      await page.fill('#team-form [name="name"]', '  Dilani Perera  ');
      await submitForm(page, 'team-form');
      await waitForAlert(page, 'Employee registered');
      let stored = await storedDocument(host);
      const added = stored.staff.find((employee) => employee.name === 'Dilani Perera');
      assert.deepEqual(facts(added), { employeeCode: 'EMP-0008', name: 'Dilani Perera', role: 'Manager', photo: null });
      assert.equal(stored.staff.length, 6);
      assert.equal(await page.evaluate(() => catalogDialog.open), false);
      assert.deepEqual((await tableRows(page)).at(-1), ['EMP-0008', 'DP Dilani Perera', 'Manager', 'Edit details ↗ Availability']);

      await page.click(`[data-catalog-edit="${added.id}"]`);
      state = await formState(page, 'team-form');
      assert.equal(state.heading, 'Edit employee');
      assert.equal(state.submit, 'Save changes');
      assert.deepEqual([state.values.recordId, state.values.employeeCode, state.values.name, state.values.role],
        [added.id, 'EMP-0008', 'Dilani Perera', 'Manager']);
      await page.fill('#team-form [name="name"]', 'Dilani Jayasuriya');
      await page.selectOption('#team-form .role-select', 'Employee');
      await submitForm(page, 'team-form');
      await waitForAlert(page, 'Employee updated');
      stored = await storedDocument(host);
      assert.equal(stored.staff.length, 6);
      assert.deepEqual(facts(stored.staff.find((employee) => employee.id === added.id)),
        { employeeCode: 'EMP-0008', name: 'Dilani Jayasuriya', role: 'Employee', photo: null });

      // Editing Kamal keeps his stored photo as it is, though it shows as initials.
      await page.click('[data-catalog-edit="s3"]');
      assert.equal((await formState(page, 'team-form')).values.photo, GIF_PHOTO);
      await page.click('#team-form [data-action="cancel-catalog"]');
      await page.click('[data-open-catalog="team-form"]');
      state = await formState(page, 'team-form');
      assert.deepEqual([state.heading, state.values.recordId, state.values.name, state.values.photo, state.values.employeeCode],
        ['Register employee', '', '', '', 'EMP-0009']);
      assert.deepEqual(problems, []);
    }, { document: team() });
  browser.test('a name of 100 characters is kept whole; the name and role name fields take no more',
    async ({ host, openWindow }) => {
      const { page, problems } = await openEmployees(openWindow);
      const longest = `${'Ā'.repeat(50)}${'b'.repeat(50)}`;
      await page.click('[data-open-catalog="team-form"]');
      await page.fill('#team-form [name="name"]', `${longest}x`);
      assert.equal(await page.inputValue('#team-form [name="name"]'), longest);
      await submitForm(page, 'team-form');
      await waitForAlert(page, 'Employee registered');
      assert.ok((await storedDocument(host)).staff.some((employee) => employee.name === longest));

      await page.click('[data-open-catalog="role-form"]');
      await page.fill('#role-form [name="role"]', `${longest}x`);
      assert.equal(await page.inputValue('#role-form [name="role"]'), longest);
      await submitForm(page, 'role-form');
      await waitForAlert(page, 'Role added');
      assert.equal((await storedDocument(host)).roles.at(-1), longest);
      assert.deepEqual(problems, []);
    }, { document: team() });
});

describe('roles', () => {
  browser.test('adding a role relabels nobody; a clash in other letter case is refused; a rename carries its employees',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openEmployees(openWindow);
      await page.click('[data-open-catalog="role-form"]');
      let state = await formState(page, 'role-form');
      assert.deepEqual([state.open, state.heading, state.submit, state.values.color, state.values.originalRole],
        [true, 'Add role', 'Add role', '#538bc6', '']);
      assert.equal(await page.textContent('#role-form .role-preview'), '✦ New role');
      assert.equal(await page.getAttribute('#role-form [name="role"]', 'placeholder'), 'e.g. Receptionist');
      assert.deepEqual(await page.$$eval('#role-form [data-role-color]', (swatches) =>
        swatches.map((swatch) => [swatch.getAttribute('aria-label'), getComputedStyle(swatch).backgroundColor])), [
        ['Use #538bc6', 'rgb(83, 139, 198)'], ['Use #7775c8', 'rgb(119, 117, 200)'], ['Use #b777a5', 'rgb(183, 119, 165)'],
        ['Use #c68b53', 'rgb(198, 139, 83)'], ['Use #6283a5', 'rgb(98, 131, 165)'], ['Use #5c91a3', 'rgb(92, 145, 163)'],
      ]);

      assert.equal(await errorAfterSubmit(page, 'role-form'), 'Please enter a role.');
      await page.fill('#role-form [name="role"]', ' manager ');
      assert.equal(await errorAfterSubmit(page, 'role-form'), 'This role already exists.');
      await page.fill('#role-form [name="role"]', 'Receptionist');
      await page.click('#role-form [data-role-color="#b777a5"]');
      assert.equal((await formState(page, 'role-form')).values.color, '#b777a5');
      assert.deepEqual(await page.$eval('#role-form .role-preview', (preview) =>
        [preview.textContent, getComputedStyle(preview).color]), ['✦ Receptionist', 'rgb(183, 119, 165)']);
      await photograph(page, screenshot, 'add-role');
      await submitForm(page, 'role-form');
      await waitForAlert(page, 'Role added');
      let stored = await storedDocument(host);
      assert.deepEqual(stored.roles, ['Owner', 'Manager', 'Employee', 'Receptionist']);
      assert.deepEqual(stored.roleColors, { Manager: '#c68b53', Receptionist: '#b777a5' });
      assert.equal(stored.staff.find((employee) => employee.id === 's5').role, '', 'Ruwan keeps his empty role');

      await page.click('.role-cards [data-edit-role="Manager"]');
      state = await formState(page, 'role-form');
      assert.deepEqual([state.open, state.heading, state.submit, state.values.role, state.values.originalRole, state.values.color],
        [true, 'Edit role', 'Save changes', 'Manager', 'Manager', '#c68b53']);
      await page.fill('#role-form [name="role"]', 'receptionist');
      assert.equal(await errorAfterSubmit(page, 'role-form'), 'This role already exists.');
      await page.fill('#role-form [name="role"]', 'Studio manager');
      await submitForm(page, 'role-form');
      await waitForAlert(page, 'Role updated');
      stored = await storedDocument(host);
      assert.deepEqual(stored.roles, ['Owner', 'Studio manager', 'Employee', 'Receptionist']);
      assert.deepEqual(stored.roleColors, { Receptionist: '#b777a5', 'Studio manager': '#c68b53' });
      assert.deepEqual(rolesById(stored), { s1: 'Owner', s2: 'Studio manager', s3: 'Employee', s4: 'Employee', s5: '' });

      // The same word in other letter case clashes only with itself.
      await page.click('.role-cards [data-edit-role="Employee"]');
      assert.equal((await formState(page, 'role-form')).values.color, '#6283a5', 'a palette colour by its name');
      await page.fill('#role-form [name="role"]', 'EMPLOYEE');
      await submitForm(page, 'role-form');
      await waitForAlert(page, 'Role updated');
      stored = await storedDocument(host);
      assert.deepEqual(stored.roles, ['Owner', 'Studio manager', 'EMPLOYEE', 'Receptionist']);
      assert.deepEqual(rolesById(stored), { s1: 'Owner', s2: 'Studio manager', s3: 'EMPLOYEE', s4: 'EMPLOYEE', s5: '' });
      assert.deepEqual(problems, []);
    }, { document: team() });

  browser.test('the role filter follows a rename once it is stored; a refused rename leaves it on the role',
    async ({ host, desktop, openWindow }) => {
      const { page, problems } = await openEmployees(openWindow);
      await page.selectOption('#employee-role-filter', 'Manager');
      assert.deepEqual((await tableRows(page)).map((row) => row[0]), ['EMP-0007']);

      await page.click('.role-cards [data-edit-role="Manager"]');
      await page.fill('#role-form [name="role"]', 'Studio manager');
      desktop.refuse('save_bookings', 'Storage limit exceeded');
      await submitForm(page, 'role-form');
      await waitForAlert(page, 'Could not save. Your changes were not applied.');
      desktop.allow('save_bookings');
      await page.click('#role-form [data-action="cancel-catalog"]');
      // The next drawing of the page still filters on the role that exists.
      await page.fill('#employee-name-filter', 'a');
      assert.equal(await page.evaluate(() => employeeRoleFilter), 'Manager');
      assert.equal(await page.inputValue('#employee-role-filter'), 'Manager');
      assert.deepEqual((await tableRows(page)).map((row) => row[0]), ['EMP-0007']);
      assert.deepEqual((await storedDocument(host)).roles, ['Owner', 'Manager', 'Employee']);

      await page.click('.role-cards [data-edit-role="Manager"]');
      await page.fill('#role-form [name="role"]', 'Studio manager');
      await submitForm(page, 'role-form');
      await waitForAlert(page, 'Role updated');
      assert.equal(await page.inputValue('#employee-role-filter'), 'Studio manager');
      assert.deepEqual((await tableRows(page)).map((row) => row[0]), ['EMP-0007']);
      assert.deepEqual(problems, []);
    }, { document: team() });
});

describe('employee photos', () => {
  browser.test('a 3000 by 2000 photo is stored as its centred square at 192 by 192; "Remove photo" takes it away',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openEmployees(openWindow);
      await page.click('[data-open-catalog="team-form"]');
      const photo = await canvasImage(page, { width: 3000, height: 2000 });
      await page.setInputFiles('#team-form .photo-file', { name: 'wide.png', mimeType: 'image/png', buffer: photo });
      await page.waitForFunction(() => document.querySelector('#team-form [name="photo"]').value !== '');
      const address = await page.inputValue('#team-form [name="photo"]');
      assert.match(address, /^data:image\/jpeg;base64,/);
      const facts = await photoFacts(page, address);
      assert.deepEqual([facts.width, facts.height], [192, 192]);
      assert.ok(near(facts.left, [255, 255, 0]), `left edge is the square's yellow, not the red outside: ${facts.left}`);
      assert.ok(near(facts.right, [0, 0, 255]), `right edge is the square's blue: ${facts.right}`);
      assert.deepEqual(await page.evaluate(() => ({
        file: document.querySelector('#team-form .photo-file').value,
        submitEnabled: !document.querySelector('#team-form [type="submit"]').disabled,
        preview: document.querySelector('#team-form .photo-preview img')?.getAttribute('src') ?? null,
      })), { file: '', submitEnabled: true, preview: address });
      await photograph(page, screenshot, 'employee-photo');

      await page.fill('#team-form [name="name"]', 'Nadeesha Perera');
      await page.selectOption('#team-form .role-select', 'Employee');
      await submitForm(page, 'team-form');
      await waitForAlert(page, 'Employee registered');
      const stored = (await storedDocument(host)).staff.find((employee) => employee.name === 'Nadeesha Perera');
      assert.equal(stored.photo, address);
      assert.deepEqual(await page.$eval(`[data-catalog-edit="${stored.id}"]`, (button) => {
        const image = button.closest('tr').querySelector('.employee-avatar img');
        return [image.alt, image.getAttribute('src').length];
      }), ['Nadeesha Perera', address.length]);

      await page.click(`[data-catalog-edit="${stored.id}"]`);
      await page.click('#team-form [data-remove-photo]');
      assert.equal(await page.inputValue('#team-form [name="photo"]'), '');
      assert.equal(await page.textContent('#team-form .employee-avatar'), 'NP');
      await submitForm(page, 'team-form');
      await waitForAlert(page, 'Employee updated');
      const updated = (await storedDocument(host)).staff.find((employee) => employee.id === stored.id);
      assert.equal(updated.photo ?? null, null);
      assert.deepEqual(problems, []);
    }, { document: team() });

  browser.test('a 6 MB photo, a file that is no image and an image that cannot be decoded are refused and change nothing',
    async ({ openWindow }) => {
      const { page, problems } = await openEmployees(openWindow);
      await page.click('[data-catalog-edit="s2"]');
      const kept = await canvasImage(page, { width: 300, height: 300 });
      await page.setInputFiles('#team-form .photo-file', { name: 'kept.png', mimeType: 'image/png', buffer: kept });
      await page.waitForFunction(() => document.querySelector('#team-form [name="photo"]').value !== '');
      const photo = await page.inputValue('#team-form [name="photo"]');

      const files = [
        [{ name: 'huge.png', mimeType: 'image/png', size: 6 * 1024 * 1024 }, PHOTO_REFUSED],
        [{ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('not a photo') }, PHOTO_REFUSED],
        [{ name: 'moving.gif', mimeType: 'image/gif', buffer: Buffer.from('GIF89a') }, PHOTO_REFUSED],
        [{ name: 'broken.png', mimeType: 'image/png', buffer: Buffer.from('not really a png') }, PHOTO_UNREADABLE],
      ];
      for (const [file, text] of files) {
        await page.evaluate(() => catalogFormError(document.getElementById('team-form'), ''));
        await chooseFile(page, '#team-form .photo-file', file);
        await page.waitForFunction(() => document.querySelector('#team-form [role="alert"]').textContent !== '');
        assert.equal((await formState(page, 'team-form')).error, text, file.name);
        assert.deepEqual(await page.evaluate(() => ({
          file: document.querySelector('#team-form .photo-file').value,
          submitEnabled: !document.querySelector('#team-form [type="submit"]').disabled,
        })), { file: '', submitEnabled: true }, file.name);
        assert.equal(await page.inputValue('#team-form [name="photo"]'), photo, `${file.name} keeps the photo`);
      }
      assert.deepEqual(problems, []);
    }, { document: team() });
});
