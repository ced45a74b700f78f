'use strict';

// The Settings page's shop form as preferences.js draws and reads it: what a
// submitted form turns into (values trimmed, absent fields kept, closed days
// keeping their shown times) and which submissions are refused; the choices
// the form offers for a document's own category and currency; the three
// forms of the account panel; owner texts that stay text.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { byId, descendants, find, hasClasses, parseHtml, textOf } = require('./html-outline.js');
const { createPage, pageText, pageValue, runScripts, shellDocument } = require('./page-context.js');

const OPEN_WEEK = Array.from({ length: 7 }, () => ({ closed: false, open: '09:00', close: '18:00' }));

function savedSettings(overrides = {}) {
  return {
    business: 'Studio Lumen', category: 'Salon', email: 'hello@lumen.example', phone: '0771234567',
    address: '12 Galle Road', website: '', currency: 'LKR', bookingStatus: 'Confirmed', enforceHours: false,
    hours: OPEN_WEEK, ...overrides,
  };
}

// The page scripts preferences.js draws with; the panels of other scripts
// are stand-ins, and `desktop` is the bridge or its absence.
function loadSettings({ settings = savedSettings(), desktop = {}, canChangePassword = true } = {}) {
  const panel = (className) => `() => html\`<section class="panel settings-panel ${className}"><h2>${className}</h2></section>\``;
  const page = createPage({ document: shellDocument(), desktop });
  runScripts(page, 'preferences.js', 'icons.js', 'typed-date-fields.js', 'typed-marks.js', 'busy-controls.js', 'keyed-redraw.js', 'app.js');
  pageValue(page, `globalThis.db = { settings: ${JSON.stringify(settings)} };
    window.desktop = globalThis.desktop; canChangeWorkspacePassword = ${canChangePassword};
    globalThis.accessibilitySettings = ${panel('reading-panel')}; globalThis.languageSettings = ${panel('language-panel')};`);
  return (expression) => pageText(page, expression);
}

const settingsPage = loadSettings();

function submit(values, days = OPEN_WEEK, current = savedSettings()) {
  return JSON.parse(settingsPage(`JSON.stringify(submittedShopSettings(${JSON.stringify(current)},
    ${JSON.stringify(values)}, ${JSON.stringify(days)}))`));
}

function drawn(options) {
  return parseHtml(loadSettings(options)('shopSettings()'));
}

const named = (root, name) => find(root, (node) => node.attributes.name === name);
const optionsOf = (select) => descendants(select).filter((node) => node.tag === 'option')
  .map((option) => [option.attributes.value, 'selected' in option.attributes]);

describe('a submitted shop form', () => {
  const FULL_FORM = {
    business: '  Harbour Nails ', category: 'Studio', email: ' nails@harbour.example ', phone: ' 0112 ',
    address: ' 4 Marine Drive\nColombo ', website: ' https://harbour.example ', currency: 'USD',
    bookingStatus: 'Pending', enforceHours: 'on', 'closed-0': 'on',
  };

  test('stores every text trimmed, the hours as shown and whether bookings must fit them', () => {
    const days = [{ closed: true, open: '10:00', close: '10:00' }, ...OPEN_WEEK.slice(1)];
    const { settings, error } = submit(FULL_FORM, days, savedSettings({ theme: 'kept' }));
    assert.equal(error, undefined);
    assert.deepEqual(settings, {
      business: 'Harbour Nails', category: 'Studio', email: 'nails@harbour.example', phone: '0112',
      address: '4 Marine Drive\nColombo', website: 'https://harbour.example', currency: 'USD',
      bookingStatus: 'Pending', enforceHours: true, hours: days, theme: 'kept',
    });
  });

  test('keeps the saved value of a field the form did not send, and an unticked box is off', () => {
    const { settings } = submit({ business: 'Studio Lumen' }, OPEN_WEEK, savedSettings({ enforceHours: true }));
    assert.deepEqual(settings, { ...savedSettings(), enforceHours: false });
  });

  test('refuses a blank name and opening hours out of order on an open day', () => {
    const monday = (open, close, closed = false) => OPEN_WEEK.map((day, index) => (index === 1 ? { closed, open, close } : day));
    for (const [why, values, days, expected] of [
      ['only blanks', { business: '   ' }, OPEN_WEEK, 'Please enter a shop name.'],
      ['empty', { business: '' }, OPEN_WEEK, 'Please enter a shop name.'],
      ['same times', { business: 'A' }, monday('10:00', '10:00'), 'Closing time must be after opening time for each open day.'],
      ['closing first', { business: 'A' }, monday('18:00', '09:30'), 'Closing time must be after opening time for each open day.'],
      ['no opening time', { business: 'A' }, monday('', '10:00'), 'Closing time must be after opening time for each open day.'],
      ['a closed day in any order', { business: 'A' }, monday('10:00', '10:00', true), undefined],
      ['one minute open', { business: 'A' }, monday('09:59', '10:00'), undefined],
    ]) {
      assert.equal(submit(values, days).error, expected, why);
    }
  });
});

describe('the drawn shop form', () => {
  test('offers a category of the document first, chosen and untranslated, and the five others once', () => {
    for (const [category, expected] of [
      ['Barber', [['Barber', true], ['Salon', false], ['Clinic', false], ['Consultant', false], ['Studio', false], ['Other', false]]],
      ['Studio', [['Studio', true], ['Salon', false], ['Clinic', false], ['Consultant', false], ['Other', false]]],
    ]) {
      const select = named(drawn({ settings: savedSettings({ category }) }), 'category');
      assert.deepEqual(optionsOf(select), expected, category);
      assert.equal(select.children.find((node) => node.tag === 'option').attributes.translate,
        category === 'Barber' ? 'no' : undefined, category);
    }
  });

  test('draws the six currencies, the stored one chosen among them; the page adds one they do not list', () => {
    for (const [currency, chosen] of [['EUR', 'EUR'], ['JPY', undefined]]) {
      const options = optionsOf(named(drawn({ settings: savedSettings({ currency }) }), 'currency'));
      assert.deepEqual(options.map(([code]) => code), ['LKR', 'USD', 'EUR', 'GBP', 'INR', 'AUD']);
      assert.equal(options.find(([, selected]) => selected)?.[0], chosen, currency);
    }
  });

  test('draws a closed day with its times disabled, required and named by the day', () => {
    const hours = OPEN_WEEK.map((day, index) => (index === 0 ? { closed: true, open: '08:00', close: '12:00' } : day));
    const root = drawn({ settings: savedSettings({ hours }) });
    const rows = descendants(root).filter((node) => hasClasses(node, 'hours-row'));
    assert.deepEqual(rows.map((row) => textOf(row.children.find((node) => node.tag === 'strong'))),
      ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday']);
    const sunday = ['closed-0', 'open-0', 'close-0'].map((name) => named(root, name).attributes);
    assert.equal('checked' in sunday[0], true);
    assert.deepEqual(sunday.slice(1).map((time) => [time.value, time['aria-label'], 'required' in time, 'disabled' in time]),
      [['08:00', 'Sunday opening time', true, true], ['12:00', 'Sunday closing time', true, true]]);
    assert.equal('disabled' in named(root, 'open-1').attributes, false);
  });

  test('keeps the owner\'s texts as values and text, never as markup', () => {
    const hostile = '"><img src=x onerror=alert(1)>';
    const root = drawn({ settings: savedSettings({ business: hostile, address: `</textarea>${hostile}`, category: hostile }) });
    assert.equal(named(root, 'business').attributes.value, hostile);
    assert.equal(textOf(named(root, 'address')), `</textarea>${hostile}`);
    assert.equal(optionsOf(named(root, 'category'))[0][0], hostile);
    assert.equal(descendants(root).some((node) => node.tag === 'img'), false);
  });
});

describe('the account panel', () => {
  test('shows the password form, the Google notice or the preview notice', () => {
    const GOOGLE = 'You are signed in with Google. Password changes are managed in your Google Account and are unavailable here.';
    const PREVIEW = 'Account security is available in the desktop application. This browser is a preview.';
    for (const [why, options, form, text, signOut] of [
      ['owner password', {}, true, 'Your owner account protects access inside this desktop app.', true],
      ['Google sign-in', { canChangePassword: false }, false, GOOGLE, true],
      ['plain browser', { desktop: null }, false, PREVIEW, false],
    ]) {
      const panel = find(drawn(options), (node) => hasClasses(node, 'account-panel'));
      assert.equal(Boolean(byId(panel, 'password-form')), form, why);
      assert.equal(textOf(find(panel, (node) => hasClasses(node, 'settings-text'))), text, why);
      assert.equal(Boolean(find(panel, (node) => 'data-signout' in node.attributes)), signOut, why);
    }
    const fields = descendants(byId(drawn(), 'password-form')).filter((node) => node.tag === 'input')
      .map(({ attributes }) => [attributes.name, attributes.type, attributes.minlength, attributes.maxlength]);
    assert.deepEqual(fields, [['current', 'password', undefined, '128'], ['next', 'password', '8', '128'],
      ['confirm', 'password', '8', '128']]);
  });
});
