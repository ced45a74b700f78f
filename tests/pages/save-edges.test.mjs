// The owner's keys at the edges of a save. A control pressed to save keeps
// the focus while the save runs (busy, not disabled), the focus is on a shown
// control once it answered, and in the dialog beside the failure when the
// core refused it. Every other control at work (the password change, the
// report, the pass, Back up now, the update check, an employee photo's read)
// is busy with the focus the same way, ignores a second press and leaves the
// focus on a shown control; a busy control is photographed in both themes.
// A tour left with Escape gives the focus to what it pointed
// at, else the page's heading. A save answers only into the form it began
// from: a create dialog closed and opened again is a new form, a dialog stays
// open with what was typed meanwhile, Escape waits for the save, a busy status
// shows the value it saves, and the appointment editor never puts back a
// status saved after it opened. The user guide keeps its search and its open
// topic through a redraw. Real keys throughout; saves held back with
// support/saves.mjs. Each group of cases shares one host and page.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { countSent, sentCommand, sentCommands } from './support/browser.mjs';
import { BookingDocument } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { waitForAlert } from './support/editor.mjs';
import { typeKeys } from './support/keys.mjs';
import { commandHeld, holdCommand, holdSaves, releaseCommand, releaseSaves, saveHeld } from './support/saves.mjs';
import { openSettingsSection } from './support/settings-page.mjs';
import { openWorkspace, photograph } from './support/workspace-page.mjs';

const browser = useBrowser();

// Asha (s2), a Haircut, Nimali (c1, not regular) with a Pending booking a1,
// Kasun (c2) with a Confirmed a2, Dilani (c3, regular, no pass yet), and Kasun
// (w1) and Nimali (w2) waiting.
function shop() {
  return new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .client({ name: 'Kasun Perera', phone: '0770000003' })
    .client({ name: 'Dilani Jayawardena', phone: '0770000004', regular: true })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: 1, status: 'Pending' })
    .appointment({ client: 'Kasun Perera', service: 'Haircut', inDays: 2 })
    .waiting({ client: 'Kasun Perera', service: 'Haircut', inDays: 3, notes: 'Mornings' })
    .waiting({ client: 'Nimali Silva', service: 'Haircut', inDays: 4, notes: 'Evenings' })
    .build();
}

async function showPage(page, name) {
  if (await page.evaluate((wanted) => page !== wanted, name)) await page.click(`#nav [data-page="${name}"]`);
}

// Enter on `opener` (reached as the owner tabs to it), then waits for `open`.
async function pressOpen(page, opener, open) {
  await page.focus(opener);
  await page.keyboard.press('Enter');
  await page.waitForFunction(open);
}

// The focused element: 'the body', else its opening tag, or `named` when it
// matches `selector` and is shown.
function focusIs(page, selector, named) {
  return page.evaluate(([wanted, name]) => {
    const active = document.activeElement;
    if (!active || active === document.body) return 'the body';
    if (active.matches(wanted) && active.checkVisibility()) return name;
    return active.outerHTML.slice(0, 120);
  }, [selector, named]);
}

function buttonState(page, selector) {
  return page.evaluate((wanted) => {
    const button = document.querySelector(wanted);
    return { focused: document.activeElement === button, busy: button?.getAttribute('aria-busy') ?? null,
      disabled: button?.disabled ?? null };
  }, selector);
}

// Two frames on: what a save's answer set off has been drawn.
function settled(page) {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// The launch handed over to the workspace: the core answers it once the
// host's clock has moved on, and the tour starts by itself after it.
async function launchHandedOver(host, page) {
  await page.waitForFunction(() => startupFinished);
  while (!(await sentCommands(page)).some((entry) => entry.name === 'finish_launch' && entry.state === 'answered')) {
    await host.setClock({ advance: 5 });
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

const catalogOpen = () => catalogDialog.open && document.activeElement?.matches('.catalog-form input');

// [what, the keys' way to its save button, the button, the command held, the
// alert of the answer, where the focus then is]. In this order on one page.
const PRESSED_SAVES = [
  {
    what: 'Add service',
    async reach(page) {
      await showPage(page, 'Services');
      await pressOpen(page, '[data-open-catalog="service-form"]', catalogOpen);
      await typeKeys(page, [...'Beard trim']);
    },
    button: '#service-form [type="submit"]', answered: 'Service registered', after: '[data-open-catalog="service-form"]',
  },
  {
    what: 'Register employee',
    async reach(page) {
      await showPage(page, 'Employees');
      await pressOpen(page, '[data-open-catalog="team-form"]', catalogOpen);
      await typeKeys(page, [...'Nuwan']);
    },
    button: '#team-form [type="submit"]', answered: 'Employee registered', after: '[data-open-catalog="team-form"]',
  },
  {
    what: 'Save role',
    async reach(page) {
      await pressOpen(page, '[data-open-catalog="role-form"]', catalogOpen);
      await typeKeys(page, [...'Receptionist']);
    },
    button: '#role-form [type="submit"]', answered: 'Role added', after: '[data-open-catalog="role-form"]',
  },
  {
    what: 'the availability editor\'s Save',
    async reach(page) {
      await pressOpen(page, '[data-employee-availability="s2"]', () => availabilityDialog.open);
    },
    button: '.availability-save', answered: 'Employee availability saved', after: '[data-employee-availability="s2"]',
  },
  {
    what: 'the appointment editor\'s Save',
    async reach(page) {
      await showPage(page, 'Appointments');
      await pressOpen(page, '[data-edit="a2"]', () => document.querySelector('#modal').open);
      await page.focus('#appointment-client');
      await page.keyboard.press('Enter');
      await page.waitForSelector('[data-step="2"]:not([hidden])');
    },
    button: '#appointment-submit', answered: 'Appointment saved', after: '[data-edit="a2"]',
  },
  {
    what: 'Mark as regular',
    async reach(page) {
      await showPage(page, 'Clients');
      await pressOpen(page, '[data-promote-client="c1"]', () => document.querySelector('#regular-customer-dialog').open);
    },
    button: '[data-confirm-regular]', answered: 'Customer marked as regular. You can now generate their QR pass.',
    after: '#content :is(button, input, select, h1, h2)',
  },
  {
    what: 'Remove from queue',
    async reach(page) {
      await showPage(page, 'Waiting list');
      await pressOpen(page, '[data-remove-waiting="w1"]', () => document.querySelector('#slot-dialog')?.open);
    },
    // Its row is gone: the list, never another entry's control.
    button: '[data-confirm-remove-waiting="w1"]', answered: 'Customer removed from waiting list',
    after: '#content :is(.table-wrap[role="region"], h1, h2)',
  },
  {
    what: 'the Shop profile\'s Save',
    async reach(page) {
      await openSettingsSection(page, 'business');
    },
    button: '#shop-form button[type="submit"]', answered: 'Shop settings saved', after: '#shop-form button[type="submit"]',
  },
  {
    what: 'the backup preferences\' Save',
    async reach(page) {
      await openSettingsSection(page, 'data');
    },
    button: '#automatic-backup-form button[type="submit"]', command: 'backupConfigure',
    answered: 'Automatic backup preferences saved', after: '#automatic-backup-form button[type="submit"]',
  },
  {
    what: 'Restore backup',
    async reach(page) {
      await page.locator('[data-restore-backup]').first().waitFor();
      await pressOpen(page, '[data-restore-backup]', () => document.querySelector('#restore-backup-dialog').open);
      await page.focus('#confirm-backup-restore');
      await page.keyboard.press('Space');
    },
    button: '[data-confirm-restore]', command: 'backupRestore',
    // The workspace is loaded afresh: its page's sidebar button, or a control in it.
    answered: 'Backup restored. Your previous workspace was backed up first.',
    after: ':is(#content, #nav) :is(button, input, select, h1, h2)',
  },
];

const BUSY = { focused: true, busy: 'true', disabled: false };

describe('a save pressed on its button', () => {
  browser.test('keeps the focus on the button, busy and not disabled, and on a shown control once it answered',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await sentCommand(page, 'backup_run');
      const seen = {};
      const expected = {};
      for (const { what, reach, button, command = 'save', answered, after } of PRESSED_SAVES) {
        await reach(page);
        await page.focus(button);
        await holdCommand(page, command);
        await page.keyboard.press('Enter');
        await commandHeld(page, command);
        const during = await buttonState(page, button);
        await releaseCommand(page, command);
        await waitForAlert(page, answered);
        seen[what] = { during, after: await focusIs(page, after, 'where it belongs') };
        expected[what] = { during: BUSY, after: 'where it belongs' };
      }
      assert.deepEqual(seen, expected);
      assert.deepEqual(problems, []);
    }, { document: shop() });
});

// Saves of PRESSED_SAVES with [the line of their failure text].
const REFUSED_SAVES = [
  { ...PRESSED_SAVES[0], failure: '#service-form .catalog-form-error' },
  { ...PRESSED_SAVES[1], failure: '#team-form .catalog-form-error' },
  { ...PRESSED_SAVES[3], failure: '#availability-dialog .availability-error-reason' },
  { ...PRESSED_SAVES[5], failure: '.regular-customer-error' },
];

describe('a save the core refuses', () => {
  browser.test('leaves the focus on its button in the dialog, beside the failure', async ({ desktop, openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    desktop.refuse('save_bookings', 'The disk is full.');
    const seen = {};
    const expected = {};
    for (const { what, reach, button, failure } of REFUSED_SAVES) {
      await reach(page);
      await page.focus(button);
      await page.keyboard.press('Enter');
      await page.waitForFunction((line) => document.querySelector(line)?.textContent !== '', failure);
      const state = await buttonState(page, button);
      seen[what] = { ...state, inDialog: await page.evaluate(() => Boolean(document.activeElement.closest('dialog[open]'))) };
      expected[what] = { focused: true, busy: null, disabled: false, inDialog: true };
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('dialog[open]'));
    }
    assert.deepEqual(seen, expected);
    assert.deepEqual(problems, []);
  }, { document: shop() });
});

// What the focus is on: 'a shown control' when it matches `selector` and is
// shown, else 'the body' or the focused element's opening tag.
const SHOWN_CONTROL = ':is(a[href], button, input, select, textarea, summary, [tabindex])';

function controlState(page, selector) {
  return page.evaluate((wanted) => {
    const control = document.querySelector(wanted);
    return { focused: document.activeElement === control, busy: control?.getAttribute('aria-busy') ?? null,
      disabled: control?.disabled ?? null };
  }, selector);
}

// Whether the work of `selector` is over: neither busy nor disabled (nor gone).
async function workOver(page, selector) {
  await page.waitForFunction((wanted) => {
    const control = document.querySelector(wanted);
    return !control || (!control.disabled && control.getAttribute('aria-busy') !== 'true');
  }, selector);
  await settled(page);
}

const heldCalls = (page, command) => page.evaluate((name) => window.heldCommands?.[name]?.length ?? 0, command);

// The password form filled by keys, from its first field.
async function fillPasswordForm(page, current) {
  await openSettingsSection(page, 'account');
  await page.focus('#password-form [name="current"]');
  await typeKeys(page, [...current, 'Tab', ...'a newer password', 'Tab', ...'a newer password']);
}

// The employee form's photo read waits until released: createImageBitmap
// answers only then. Saves are held too, so a save let through shows.
const photoRead = {
  async hold(page) {
    await holdSaves(page);
    await page.evaluate(() => {
      const read = window.createImageBitmap;
      window.heldPhotoReads = [];
      window.createImageBitmap = (...args) => new Promise((resolve, reject) => {
        window.heldPhotoReads.push(() => read(...args).then(resolve, reject));
      });
      window.releasePhotoReads = () => {
        window.createImageBitmap = read;
        for (const go of window.heldPhotoReads.splice(0)) go();
      };
    });
  },
  async start(page) {
    const photo = await page.evaluate(async () => {
      const canvas = document.createElement('canvas');
      canvas.width = 40;
      canvas.height = 40;
      canvas.getContext('2d').fillRect(0, 0, 40, 40);
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
      return [...new Uint8Array(await blob.arrayBuffer())];
    });
    await page.setInputFiles('#team-form .photo-file', { name: 'face.png', mimeType: 'image/png', buffer: Buffer.from(photo) });
  },
  held: (page) => page.waitForFunction(() => window.heldPhotoReads?.length > 0),
  calls: (page) => page.evaluate(() => window.heldPhotoReads.length + (window.heldCommands.save?.length ?? 0)),
  async release(page) {
    await page.evaluate(() => window.releasePhotoReads());
    await workOver(page, '#team-form [type="submit"]');
    await page.evaluate(() => window.releaseHeldCommands.save());
  },
};

// [what, the keys' way to the control, the control, how its work is held
// (a command of the bridge, or `hold`...`release`), where the focus is once
// the work is over]. Enter starts the work unless `start` says otherwise. In
// this order on one page.
const WORKING_CONTROLS = [
  {
    what: 'Update password, refused (a wrong current password)',
    reach: (page) => fillPasswordForm(page, 'not the password'),
    control: '#password-form button[type="submit"]', command: 'changePassword',
    after: '#password-form button[type="submit"]',
  },
  {
    what: 'Update password',
    reach: (page) => fillPasswordForm(page, 'lumen owner password'),
    control: '#password-form button[type="submit"]', command: 'changePassword',
    after: '#password-form button[type="submit"]',
  },
  {
    what: 'Download PDF report',
    reach: (page) => showPage(page, 'Reports'),
    control: '[data-export-report]', command: 'exportReport', after: '[data-export-report]',
  },
  {
    what: 'Generate QR code (stores the pass code)',
    reach: (page) => showPage(page, 'Clients'),
    control: '[data-customer-pass="c3"]', command: 'save', after: SHOWN_CONTROL,
  },
  {
    what: 'Save pass image',
    reach: (page) => page.waitForFunction(() => customerPassDialog.open),
    control: '#customer-pass-dialog [data-save-pass]', command: 'exportCustomerPass',
    after: '#customer-pass-dialog [data-save-pass]',
  },
  {
    what: 'Back up now',
    async reach(page) {
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('dialog[open]'));
      await openSettingsSection(page, 'data');
    },
    control: '[data-backup-now]', command: 'backupRun', after: '[data-backup-now]',
  },
  {
    what: 'Check for updates',
    reach: (page) => openSettingsSection(page, 'updates'),
    control: '#check-platform-updates', command: 'updaterAction', after: '#check-platform-updates',
  },
  {
    what: 'the employee form\'s save while a photo is read',
    async reach(page) {
      await showPage(page, 'Employees');
      await pressOpen(page, '[data-open-catalog="team-form"]', catalogOpen);
      await typeKeys(page, [...'Nuwan']);
    },
    control: '#team-form [type="submit"]', ...photoRead, after: '#team-form [type="submit"]',
  },
];

describe('a control at work', () => {
  browser.test('is busy with the focus while its work runs, ignores a second press, and the focus stays on a shown control',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await sentCommand(page, 'backup_run');
      const seen = {};
      const expected = {};
      for (const { what, reach, control, command, after, ...held } of WORKING_CONTROLS) {
        const {
          hold = (shown) => holdCommand(shown, command),
          start = (shown) => shown.keyboard.press('Enter'),
          held: isHeld = (shown) => commandHeld(shown, command),
          calls = (shown) => heldCalls(shown, command),
          release = async (shown) => {
            await releaseCommand(shown, command);
            await workOver(shown, control);
          },
        } = held;
        await reach(page);
        await page.focus(control);
        await hold(page);
        await start(page);
        await isHeld(page);
        const during = await controlState(page, control);
        const focusDuring = await focusIs(page, control, 'a shown control');
        await page.keyboard.press('Enter');
        await settled(page);
        const started = await calls(page);
        await release(page);
        seen[what] = { during, focusDuring, started, after: await focusIs(page, after, 'a shown control') };
        expected[what] = { during: BUSY, focusDuring: 'a shown control', started: 1, after: 'a shown control' };
      }
      assert.deepEqual(seen, expected);
      assert.deepEqual(problems, []);
    }, { document: shop() });
});

describe('a busy control', () => {
  browser.test('reads as working in both themes at both widths', async ({ openWindow, screenshot }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await openSettingsSection(page, 'business');
    const button = '#shop-form button[type="submit"]';
    await page.focus(button);
    await holdSaves(page);
    await page.keyboard.press('Enter');
    await saveHeld(page);
    await photograph(page, screenshot, 'busy-save');
    assert.deepEqual(await controlState(page, button), BUSY);
    await releaseSaves(page);
    await waitForAlert(page, 'Shop settings saved');
    assert.deepEqual(problems, []);
  }, { document: shop() });
});

describe('the guided tour left with Escape', () => {
  browser.test('the welcome card gives the focus to the page\'s heading, a step to the control it pointed at',
    async ({ host, openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await launchHandedOver(host, page);
      await page.locator('#dashboard-tour:not([hidden]) [data-tour-next]:focus').waitFor();
      await page.keyboard.press('Escape');
      await page.locator('#dashboard-tour').waitFor({ state: 'hidden' });
      const welcome = await focusIs(page, '#content h1', 'the heading');

      await page.focus('.guide-button');
      await page.keyboard.press('Enter');
      await page.locator('#dashboard-tour .tour-progress', { hasText: 'Step 1 of' }).waitFor();
      const pointedAt = await page.evaluate(() => document.activeElement.outerHTML.slice(0, 120));
      await page.keyboard.press('Escape');
      await page.locator('#dashboard-tour').waitFor({ state: 'hidden' });
      const step = await page.evaluate(() => document.activeElement.outerHTML.slice(0, 120));
      assert.deepEqual({ welcome, step }, { welcome: 'the heading', step: pointedAt });
      assert.deepEqual(problems, []);
    }, { document: shop(), guideSeen: false });
});

// [what, its page, its create button, its form, the first and second names,
// the form's create heading, the alert of a save, the names stored].
const CREATE_FORMS = [
  {
    what: 'Register employee', page: 'Employees', form: '#team-form', first: 'Nuwan', second: 'Kasun Silva',
    heading: 'Register employee', saved: 'Employee registered',
    names: (wanted) => db.staff.map((employee) => employee.name).filter((name) => wanted.includes(name)),
  },
  {
    what: 'Add role', page: 'Employees', form: '#role-form', first: 'Receptionist', second: 'Stylist',
    heading: 'Add role', saved: 'Role added',
    names: (wanted) => db.roles.filter((role) => wanted.includes(role)),
  },
  {
    what: 'Add service', page: 'Services', form: '#service-form', first: 'Beard trim', second: 'Hot towel',
    heading: 'Add service', saved: 'Service registered',
    names: (wanted) => db.services.map((service) => service.name).filter((name) => wanted.includes(name)),
  },
];

describe('a create dialog closed during its save and opened again', () => {
  browser.test('is a new form: the first save\'s answer leaves it alone, and its save adds a second record',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const seen = {};
      const expected = {};
      // The second name typed before the first save answers, and after it:
      // an untouched new form stays open through that answer's redraw too.
      const cases = CREATE_FORMS.flatMap((form) => [[form, 'before'], [form, 'after']]);
      for (const [{ what, page: where, form, first: firstName, second: secondName, heading, saved, names }, when] of cases) {
        const first = `${firstName}${when === 'after' ? ' B' : ''}`;
        const second = `${secondName}${when === 'after' ? ' B' : ''}`;
        await showPage(page, where);
        const opener = `[data-open-catalog="${form.slice(1)}"]`;
        await pressOpen(page, opener, catalogOpen);
        await holdSaves(page);
        await typeKeys(page, [...first, 'Enter']);
        await saveHeld(page);
        await page.focus(`${form} [data-action="cancel-catalog"]`);
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => !catalogDialog.open);
        await pressOpen(page, opener, catalogOpen);
        if (when === 'before') await typeKeys(page, [...second]);
        const saves = await countSent(page, 'save_bookings');
        await releaseSaves(page);
        await waitForAlert(page, saved);
        const openAtAnswer = await page.evaluate(catalogOpen);
        if (when === 'after') await typeKeys(page, [...second]);
        const shown = await page.evaluate((selector) => {
          const shownForm = document.querySelector(selector);
          return { open: catalogDialog.open, heading: shownForm.querySelector('h2').textContent,
            typed: document.activeElement.value };
        }, form);
        await page.keyboard.press('Enter');
        await sentCommand(page, 'save_bookings', { count: saves + 2 });
        await page.waitForFunction(() => !catalogDialog.open);
        seen[`${what}, typed ${when}`] = { openAtAnswer, shown, stored: await page.evaluate(names, [first, second]) };
        expected[`${what}, typed ${when}`] = { openAtAnswer: true, shown: { open: true, heading, typed: second }, stored: [first, second] };
      }
      assert.deepEqual(seen, expected);
      assert.deepEqual(problems, []);
    }, { document: shop() });
});

// [what, the keys' way into the dialog and to a field, the command held, the
// keys that save from there, whether the dialog is open, its answer's alert].
const WAITING_ESCAPES = [
  {
    what: 'the service form',
    async reach(page) {
      await showPage(page, 'Services');
      await pressOpen(page, '[data-open-catalog="service-form"]', catalogOpen);
      await typeKeys(page, [...'Scalp care']);
    },
    save: ['Enter'], isOpen: () => catalogDialog.open, answered: 'Service registered',
  },
  {
    what: 'the appointment editor',
    async reach(page) {
      await showPage(page, 'Appointments');
      await pressOpen(page, '[data-edit="a2"]', () => document.querySelector('#modal').open);
      await page.focus('#appointment-client');
      await page.keyboard.press('Enter');
      await page.waitForSelector('[data-step="2"]:not([hidden])');
      await page.focus('#appointment-deposit');
    },
    save: ['Control+A', ...'100', 'Enter'], isOpen: () => document.querySelector('#modal').open, answered: 'Appointment saved',
  },
  {
    what: 'the restore dialog',
    async reach(page) {
      await openSettingsSection(page, 'data');
      await page.locator('[data-restore-backup]').first().waitFor();
      await pressOpen(page, '[data-restore-backup]', () => document.querySelector('#restore-backup-dialog').open);
      await page.focus('#confirm-backup-restore');
      await page.keyboard.press('Space');
    },
    // Tab past "Keep current data" to Restore, Enter, back to the box.
    save: ['Tab', 'Tab', 'Enter', 'Shift+Tab', 'Shift+Tab'], command: 'backupRestore',
    isOpen: () => document.querySelector('#restore-backup-dialog').open,
    answered: 'Backup restored. Your previous workspace was backed up first.',
  },
];

describe('Escape while a dialog\'s save is on its way', () => {
  browser.test('waits for the save: the dialog stays open until it answers', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await sentCommand(page, 'backup_run');
    const seen = {};
    const expected = {};
    for (const { what, reach, save, command = 'save', isOpen, answered } of WAITING_ESCAPES) {
      await reach(page);
      await holdCommand(page, command);
      await typeKeys(page, save);
      await commandHeld(page, command);
      await page.keyboard.press('Escape');
      const during = await page.evaluate(isOpen);
      await releaseCommand(page, command);
      await waitForAlert(page, answered);
      await settled(page);
      seen[what] = { during, after: await page.evaluate(isOpen) };
      expected[what] = { during: true, after: false };
    }
    assert.deepEqual(seen, expected);
    assert.deepEqual(problems, []);
  }, { document: shop() });
});

describe('the waiting-list dialog saved while the owner types on', () => {
  browser.test('stays open with the notes typed meanwhile, unsaved, and its next save updates the same entry',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await showPage(page, 'Waiting list');
      await pressOpen(page, '[data-edit-waiting="w1"]', () => document.querySelector('#modal').open);
      await page.focus('#appointment-client');
      await page.keyboard.press('Enter');
      await page.waitForSelector('[data-step="2"]:not([hidden])');
      await page.focus('#appointment-submit');
      await holdSaves(page);
      await page.keyboard.press('Enter');
      await saveHeld(page);
      await page.focus('#appointment-notes');
      await typeKeys(page, ['End', ...', after ten']);
      await releaseSaves(page);
      await waitForAlert(page, 'Waiting customer updated');
      const waiting = () => db.waitlist.map((entry) => [entry.id, entry.notes]).sort();
      const first = await page.evaluate(() => ({
        open: document.querySelector('#modal').open,
        notes: document.querySelector('#appointment-notes').value,
        focused: document.activeElement?.id,
        unsaved: formHasEdits(document.querySelector('#appointment-form')),
      }));
      assert.deepEqual({ ...first, stored: await page.evaluate(waiting) },
        { open: true, notes: 'Mornings, after ten', focused: 'appointment-notes', unsaved: true, stored: [['w1', 'Mornings'], ['w2', 'Evenings']] });

      await page.focus('#appointment-submit');
      const saves = await countSent(page, 'save_bookings');
      await page.keyboard.press('Enter');
      await sentCommand(page, 'save_bookings', { count: saves + 1 });
      await page.waitForFunction(() => !document.querySelector('#modal').open);
      assert.deepEqual(await page.evaluate(waiting), [['w1', 'Mornings, after ten'], ['w2', 'Evenings']]);
      assert.deepEqual(problems, []);
    }, { document: shop() });
});

describe('the appointment editor opened while that booking\'s status saves', () => {
  browser.test('shows the status being saved, as the busy control does, and its own save keeps it', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await showPage(page, 'Appointments');
    await page.focus('select[data-booking-status="a1"]');
    await holdSaves(page);
    // Pending, one down: Completed.
    await page.keyboard.press('ArrowDown');
    await saveHeld(page);
    // Another redraw comes first: the busy control shows what it saves.
    await page.evaluate(() => render());
    const busy = await page.inputValue('select[data-booking-status="a1"]');
    await pressOpen(page, '[data-edit="a1"]', () => document.querySelector('#modal').open);
    const shown = await page.inputValue('#appointment-status');
    await releaseSaves(page);
    await waitForAlert(page, 'Appointment status updated');
    await page.focus('#appointment-client');
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-step="2"]:not([hidden])');
    await page.focus('#appointment-notes');
    await typeKeys(page, [...'Window seat']);
    await page.focus('#appointment-submit');
    await page.keyboard.press('Enter');
    await waitForAlert(page, 'Appointment saved');
    const stored = await page.evaluate(() => {
      const booking = db.appointments.find((candidate) => candidate.id === 'a1');
      return { status: booking.status, notes: booking.notes };
    });
    assert.deepEqual({ busy, shown, stored },
      { busy: 'Completed', shown: 'Completed', stored: { status: 'Completed', notes: 'Window seat' } });
    assert.deepEqual(problems, []);
  }, { document: shop() });
});

describe('the user guide', () => {
  browser.test('keeps its search and the topic opened through the redraw of a save elsewhere', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await openSettingsSection(page, 'userguide');
    await page.focus('[data-guide-search]');
    await typeKeys(page, [...'backup', 'Tab', 'Enter']);
    const guide = () => page.evaluate(() => ({
      search: document.querySelector('[data-guide-search]').value,
      shown: [...document.querySelectorAll('[data-guide-topic]')].filter((topic) => !topic.hidden)
        .map((topic) => topic.dataset.guideTopic),
      open: [...document.querySelectorAll('[data-guide-topic][open]')].map((topic) => topic.dataset.guideTopic),
      results: document.querySelector('[data-guide-results]').textContent,
      focus: document.activeElement.closest('[data-guide-topic]')?.dataset.guideTopic ?? document.activeElement.tagName,
    }));
    const before = await guide();
    assert.equal(before.open.length, 1);
    assert.ok(before.shown.length < 15);
    const saves = await countSent(page, 'save_bookings');
    await page.evaluate(() => persist(structuredClone(db)).then((saved) => saved && render()));
    await sentCommand(page, 'save_bookings', { count: saves + 1 });
    assert.deepEqual(await guide(), before);
    assert.deepEqual(problems, []);
  }, { document: shop() });
});
