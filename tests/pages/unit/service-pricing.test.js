'use strict';

// A service's price for a chosen length, and the appointment form's price
// field, its tooltip and the rate hint kept in step with the chosen service.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { loadRules } = require('./rules-page.js');

const byDuration = (baseDuration, basePrice, extra = {}) =>
  ({ id: 'v', name: 'Colour', pricingMode: 'duration', baseDuration, basePrice, duration: 60, price: 0, ...extra });

describe('servicePriceForDuration', () => {
  const { servicePriceForDuration } = loadRules();
  const cases = [
    { name: 'a fixed service answers its price for any length', service: { pricingMode: 'fixed', price: 900 },
      minutes: 200, expected: 900 },
    { name: 'a service without a pricing mode is fixed', service: { price: 450, baseDuration: 60, basePrice: 10 },
      minutes: 30, expected: 450 },
    { name: '60 minutes at 1500, for 45', service: byDuration(60, 1500), minutes: 45, expected: 1125 },
    { name: '60 minutes at 1500, for 80', service: byDuration(60, 1500), minutes: 80, expected: 2000 },
    { name: '60 minutes at 10, for 20', service: byDuration(60, 10), minutes: 20, expected: 3.33 },
    { name: '60 minutes at 10, for 40', service: byDuration(60, 10), minutes: 40, expected: 6.67 },
    { name: 'a half of a hundredth rounds up (100 minutes at 1.005, for 100)', service: byDuration(100, 1.005),
      minutes: 100, expected: 1.01 },
    { name: 'a free reference rate', service: byDuration(30, 0), minutes: 45, expected: 0 },
    { name: 'the length as a form field\'s text', service: byDuration(60, 1500), minutes: '45', expected: 1125 },
    { name: 'a reference length of 0', service: byDuration(0, 1500), minutes: 45, expected: NaN },
    { name: 'no reference length', service: byDuration(undefined, 1500), minutes: 45, expected: NaN },
    { name: 'a negative reference price', service: byDuration(60, -1), minutes: 45, expected: NaN },
    { name: 'a reference price that is not finite', service: byDuration(60, Infinity), minutes: 45, expected: NaN },
    { name: 'a length of 0', service: byDuration(60, 1500), minutes: 0, expected: NaN },
    { name: 'an empty length', service: byDuration(60, 1500), minutes: '', expected: NaN },
    { name: 'a length that is not a number', service: byDuration(60, 1500), minutes: 'abc', expected: NaN },
  ];
  for (const { name, service, minutes, expected } of cases) {
    test(name, () => assert.equal(servicePriceForDuration(service, minutes), expected));
  }
});

// The appointment form as the pricing sees it: three named fields, the
// price field's following siblings, and the hint found by its class.
function pricingPage({ fields = ['service', 'duration', 'price'], withForm = true } = {}) {
  const inserted = [];
  const field = (value = '') => ({
    value, readOnly: false, title: '',
    after: (node) => inserted.push(node),
  });
  const elements = Object.fromEntries(fields.map((name) => [name, field()]));
  const form = {
    elements: { namedItem: (name) => elements[name] ?? null },
    querySelector: (selector) => (selector === '.rate-hint'
      ? inserted.find((node) => node.className.split(' ').includes('rate-hint')) ?? null : null),
  };
  const document = {
    getElementById: (id) => (id === 'appointment-form' && withForm ? form : null),
    createElement: (tag) => {
      const attributes = new Map();
      return {
        tag, className: '', textContent: '', hidden: false,
        setAttribute: (name, value) => attributes.set(name, String(value)),
        getAttribute: (name) => attributes.get(name) ?? null,
      };
    },
  };
  const db = {
    settings: { currency: 'LKR' },
    services: [{ id: 'v1', name: 'Haircut', duration: 30, price: 800 }, byDuration(60, 1500, { name: 'Colour' })],
  };
  // The document comes from its owner, the workspace session.
  const { refreshAppointmentPricing } = loadRules({ globals: { document, workspaceDocument: () => db } });
  return { refreshAppointmentPricing, elements, inserted };
}

describe('refreshAppointmentPricing', () => {
  const HINT = 'LKR 1500 per 60 min. Change duration to recalculate the price.';
  const TITLE = 'Calculated from the service duration and reference rate.';
  const cases = [
    { name: 'a duration-priced service: read-only, tooltip, hint; the price kept', service: 'Colour',
      duration: '45', recalculate: false, price: '999', expected: { readOnly: true, title: TITLE, hint: HINT,
        price: '999' } },
    { name: 'recalculating writes two decimals', service: 'Colour', duration: '45', recalculate: true, price: '999',
      expected: { readOnly: true, title: TITLE, hint: HINT, price: '1125.00' } },
    { name: 'recalculating a length that gives no price empties the field', service: 'Colour', duration: '',
      recalculate: true, price: '999', expected: { readOnly: true, title: TITLE, hint: HINT, price: '' } },
    { name: 'a fixed service: editable, no tooltip, no hint, the price kept', service: 'Haircut', duration: '45',
      recalculate: true, price: '800', expected: { readOnly: false, title: '', hint: '', price: '800' } },
    { name: 'a service that no longer exists counts as fixed', service: 'Gone', duration: '45', recalculate: true,
      price: '12', expected: { readOnly: false, title: '', hint: '', price: '12' } },
  ];
  for (const { name, service, duration, recalculate, price, expected } of cases) {
    test(name, () => {
      const { refreshAppointmentPricing, elements, inserted } = pricingPage();
      Object.assign(elements.service, { value: service });
      Object.assign(elements.duration, { value: duration });
      Object.assign(elements.price, { value: price });
      refreshAppointmentPricing(recalculate);
      const [hint] = inserted;
      assert.deepEqual({ readOnly: elements.price.readOnly, title: elements.price.title, hint: hint.textContent,
        price: elements.price.value }, expected);
      assert.equal(hint.hidden, expected.hint === '');
    });
  }

  test('the hint is made once, after the price field, announced politely', () => {
    const { refreshAppointmentPricing, elements, inserted } = pricingPage();
    elements.service.value = 'Colour';
    refreshAppointmentPricing();
    elements.service.value = 'Haircut';
    refreshAppointmentPricing(true);
    elements.service.value = 'Colour';
    refreshAppointmentPricing();
    assert.equal(inserted.length, 1);
    assert.equal(inserted[0].tag, 'p');
    assert.equal(inserted[0].className, 'field-hint rate-hint');
    assert.equal(inserted[0].getAttribute('aria-live'), 'polite');
    assert.equal(inserted[0].textContent, HINT);
  });

  test('the hint is written as text, never as markup', () => {
    const { refreshAppointmentPricing, elements, inserted } = pricingPage();
    elements.service.value = 'Colour';
    refreshAppointmentPricing();
    assert.equal('innerHTML' in inserted[0], false);
  });

  const absent = [
    { name: 'no form', options: { withForm: false } },
    { name: 'no price field', options: { fields: ['service', 'duration'] } },
    { name: 'no service field', options: { fields: ['duration', 'price'] } },
    { name: 'no duration field', options: { fields: ['service', 'price'] } },
  ];
  for (const { name, options } of absent) {
    test(`${name}: nothing happens`, () => {
      const { refreshAppointmentPricing, elements, inserted } = pricingPage(options);
      if (elements.service) elements.service.value = 'Colour';
      assert.doesNotThrow(() => refreshAppointmentPricing(true));
      assert.equal(inserted.length, 0);
      assert.equal(elements.price?.readOnly ?? false, false);
    });
  }
});
