// What the owner types is never lost to a redraw: a form saved while they go
// on typing keeps what they typed meanwhile (and counts as unsaved), a date
// half typed while another save lands stays half typed in the very same
// field, and after Enter takes a typed date the caret is still in the part
// the owner was in, so their next keys and Tabs go on from there. The
// Calendar never steps past the last date the pages hold.
// All with real keys; saves held back with support/saves.mjs.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { PATIENCE_MS, sentCommand } from './support/browser.mjs';
import { BookingDocument } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { waitForAlert } from './support/editor.mjs';
import { commandHeld, holdAQuickStatusChange, holdCommand, holdSaves, releaseCommand, releaseSaves, saveHeld }
  from './support/saves.mjs';
import { openSettingsSection } from './support/settings-page.mjs';
import { openWorkspace, photograph } from './support/workspace-page.mjs';

const ADDRESS = 'Hauptstrasse 5, Berlin';
const PHONE = '0301234567';

function studio() {
  const document = new BookingDocument()
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: 1, time: '10:00', status: 'Pending' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: 5, time: '11:00' })
    .build();
  Object.assign(document.settings, { address: ADDRESS, phone: PHONE });
  return document;
}

async function typeKeys(page, keys) {
  for (const key of keys) await page.keyboard.press(key);
}

function inUse(page, selector) {
  return page.evaluate((wanted) => document.activeElement?.matches(wanted) ?? false, selector);
}

// The focused field's value, whether its caret sits at the end of it, and
// whether the frame counts its form as changed and not saved.
function typingState(page, selector) {
  return page.evaluate((wanted) => {
    const field = document.querySelector(wanted);
    const end = field.value.length;
    return {
      value: field.value,
      focused: document.activeElement === field,
      caretAtEnd: field.selectionStart === end && field.selectionEnd === end,
      unsaved: formHasEdits(field.form),
    };
  }, selector);
}

const browser = useBrowser();

// [what, the keys from Website (where Enter saved) to the field and to the
// end of its text, the field, what is typed, what it then holds].
const SHOP_TYPING = [
  ['the address, reached with Shift+Tab', ['Shift+Tab', 'Control+End'], 'address', ', 2nd floor',
    `${ADDRESS}, 2nd floor`],
  ['the phone, two fields back', ['Shift+Tab', 'Shift+Tab', 'End'], 'phone', ' ext. 12', `${PHONE} ext. 12`],
  ['the website itself, after its Enter', [], 'website', '/booking', 'https://lumen.example/booking'],
];

describe('a form saved while the owner goes on typing', () => {
  for (const [what, reach, name, typed, holds] of SHOP_TYPING) {
    browser.test(`keeps what was typed meanwhile in the shop profile: ${what}`, async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await openSettingsSection(page, 'business');
      await holdSaves(page);
      await page.focus('#shop-form [name="website"]');
      await page.keyboard.type('https://lumen.example');
      await page.keyboard.press('Enter');
      await saveHeld(page);
      await typeKeys(page, reach);
      await page.keyboard.type(typed);
      await releaseSaves(page);
      await waitForAlert(page, 'Shop settings saved');

      const field = `#shop-form [name="${name}"]`;
      assert.deepEqual(await typingState(page, field), { value: holds, focused: true, caretAtEnd: true, unsaved: true },
        what);
      assert.equal(await page.evaluate(() => db.settings.website), 'https://lumen.example', 'the save went through');
      if (name === 'address') await photograph(page, screenshot, 'shop-form-typed-during-save');
      // Still unsaved: the sidebar's Settings button keeps it.
      await page.click('#nav [data-page="Settings"]');
      assert.equal(await page.inputValue(field), holds, `${what}: after the Settings button`);
      assert.deepEqual(problems, []);
    }, { document: studio() });
  }

  browser.test('keeps what was typed meanwhile in the service form of the catalogue dialog', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await page.click('#nav [data-page="Services"]');
    const id = await page.evaluate(() => db.services[0].id);
    await page.focus(`[data-catalog-edit="${id}"]`);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => catalogDialog.open && document.activeElement?.id === 'service-name');
    await holdSaves(page);
    await page.keyboard.press('End');
    await page.keyboard.type(' deluxe');
    await page.keyboard.press('Enter');
    await saveHeld(page);
    await page.keyboard.type(' cut');
    await releaseSaves(page);
    await waitForAlert(page, 'Service updated');
    assert.equal(await page.evaluate(() => db.services[0].name), 'Haircut deluxe');
    assert.deepEqual([await page.evaluate(() => catalogDialog.open), await typingState(page, '#service-name')],
      [true, { value: 'Haircut deluxe cut', focused: true, caretAtEnd: true, unsaved: true }]);
    assert.deepEqual(problems, []);
  }, { document: studio() });

  browser.test('keeps what was typed meanwhile in the automatic backup preferences', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await sentCommand(page, 'backup_run');
    await openSettingsSection(page, 'data');
    const keep = '#automatic-backup-form [name="keep"]';
    await page.locator('#automatic-backup-status .backup-health').waitFor();
    await holdCommand(page, 'backupConfigure');
    await page.focus(keep);
    await page.keyboard.press('Control+A');
    await page.keyboard.type('12');
    await page.keyboard.press('Enter');
    await commandHeld(page, 'backupConfigure');
    await typeKeys(page, ['Backspace', '4']);
    await releaseCommand(page, 'backupConfigure');
    await waitForAlert(page, 'Automatic backup preferences saved');
    assert.equal(await page.evaluate(() => automaticBackupState.settings.keep), 12, 'the save went through');
    assert.deepEqual(await page.evaluate((selector) => {
      const field = document.querySelector(selector);
      return { value: field.value, focused: document.activeElement === field, unsaved: formHasEdits(field.form) };
    }, keep), { value: '14', focused: true, unsaved: true });
    assert.deepEqual(problems, []);
  }, { document: studio() });
});

describe('a date half typed while another save lands', () => {
  browser.test('stays in the same field, and finishing it with Enter filters the list', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const from = '#appointment-date-from';
    await holdAQuickStatusChange(page, 'a1', 'Confirmed');
    await page.evaluate((selector) => { document.querySelector(selector).typedInto = true; }, from);
    await page.focus(from);
    await page.keyboard.type('0615');
    await releaseSaves(page);
    await waitForAlert(page, 'Appointment status updated');
    assert.deepEqual(await page.evaluate(() => {
      const field = document.activeElement;
      return [field?.id, field?.typedInto === true, field?.validity.badInput];
    }), ['appointment-date-from', true, true], 'the field the owner types into, still half typed');
    await page.keyboard.type('2025');
    await page.keyboard.press('Enter');
    assert.deepEqual(await page.evaluate(() => [appointmentDateFrom,
      [...document.querySelectorAll('#content select[data-booking-status]')].map((select) => select.dataset.bookingStatus)]),
    ['2025-06-15', ['a2']]);
    assert.deepEqual(problems, []);
  }, { document: studio() });
});

// [page, field, the next control, keys of a whole date and the date Enter
// takes, and the date Enter takes after ArrowUp in the part the caret is in].
// The chromium under test orders a date's parts month, day, year; the caret
// ends in the year, whose ArrowUp moves it one year on.
const TYPED_DATES = [
  ['Appointments', '#appointment-date-from', '#appointment-date-to', 'appointmentDateFrom',
    '03052025', '2025-03-05', '2026-03-05'],
  ['Appointments', '#appointment-date-to', '[data-appointment-today]', 'appointmentDateTo',
    '04012026', '2026-04-01', '2027-04-01'],
  ['Clients', '#client-date-from', '#client-date-to', 'clientDateFrom', '03052025', '2025-03-05', '2026-03-05'],
  ['Clients', '#client-date-to', '#client-service-filter', 'clientDateTo', '12012025', '2025-12-01', '2026-12-01'],
  ['Reports', '#report-month', '[data-export-report]', 'reportMonth', [...'11', 'ArrowRight', ...'2024'], '2024-11',
    '2025-11'],
];

// The focus put into the field afresh, on its first part.
async function enter(page, field, next) {
  await page.focus(next);
  await page.focus(field);
}

describe('after Enter takes a typed date', () => {
  browser.test('the next keys go to the part the owner was in, and two Tabs leave the field', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    let shown = '';
    const seen = {};
    const wanted = {};
    for (const [name, field, next, state, whole, taken, retaken] of TYPED_DATES) {
      if (shown !== name) await page.click(`#nav [data-page="${name}"]`);
      shown = name;

      await enter(page, field, next);
      await typeKeys(page, whole);
      await page.keyboard.press('Enter');
      assert.equal(await page.evaluate(state), taken, `${field}: Enter`);
      await page.keyboard.press('ArrowUp');
      const typedValue = await page.inputValue(field);
      await page.keyboard.press('Enter');
      const retyped = [typedValue, await page.evaluate(state)];

      // In chromium Tab goes from the last part to the field's picker button,
      // still the field to the page, and then to the next control.
      await enter(page, field, next);
      await typeKeys(page, whole);
      await page.keyboard.press('Enter');
      const tabs = [];
      for (let presses = 0; presses < 2; presses += 1) {
        await page.keyboard.press('Tab');
        tabs.push(await inUse(page, field) ? 'the field' : await inUse(page, next) ? 'the next control' : 'elsewhere');
      }
      seen[field] = { retyped, tabs };
      wanted[field] = { retyped: [retaken, retaken], tabs: ['the field', 'the next control'] };
    }
    assert.deepEqual(seen, wanted);
    assert.deepEqual(problems, []);
  }, { document: studio() });
});

describe('dates and years beyond what the pages take', () => {
  browser.test('the Calendar\'s → stops at 31 December 9999 in every view', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await page.click('#nav [data-page="Calendar"]');
    for (const view of ['day', 'week', 'month', 'year']) {
      await page.focus(`[data-calendar-view="${view}"]`);
      await page.keyboard.press('Enter');
      await page.waitForFunction((wanted) => calendarView === wanted, view);
      await enter(page, '#calendar-date', '#calendar-employee');
      await typeKeys(page, '12319999');
      await page.keyboard.press('Enter');
      assert.equal(await page.evaluate('calendarAnchor'), '9999-12-31', `${view}: jumped`);
      await page.focus('[data-calendar-step="1"]');
      // A step past the last day the pages hold once hung the page: the
      // step gets the patience of any wait, and a hung page is closed
      // rather than photographed.
      const stepped = page.keyboard.press('Enter');
      stepped.catch(() => {});
      await page.waitForFunction(() => true, null, { timeout: PATIENCE_MS }).catch(async (error) => {
        await page.close();
        throw new Error(`${view}: the step past 9999-12-31 did not end (${error.message.split('\n')[0]})`);
      });
      await stepped;
      // Checked at once: a view drawn past the year 9999 may not come back.
      assert.deepEqual(await page.evaluate(() => [calendarAnchor, document.querySelector('#calendar-date').value]),
        ['9999-12-31', '9999-12-31'], `${view}: →`);
    }
    assert.deepEqual(problems, []);
  }, { document: studio() });
});
