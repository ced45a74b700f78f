'use strict';

// The customer details shared by clients, appointments and waiting entries:
// reading them from records and from the dialog's form, the rules a typed-in
// customer must meet, and the client a saved booking is linked to.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { createPage, pageValue, runScripts } = require('./page-context.js');

const NO_DETAILS = {
  phone: '', email: '', nic: '', gender: '', addressLine1: '', addressLine2: '', city: '', postalCode: '',
};
const VALID = { ...NO_DETAILS, phone: '+94 (77) 123-4567', nic: '901234567V', gender: 'female' };

function detailsPage() {
  let next = 0;
  const page = createPage({ uid: () => `new-${(next += 1)}` });
  runScripts(page, 'customer-details.js');
  // The dialog's state that linkBookingClient reads.
  pageValue(page, 'globalThis.selectedClientId = ""');
  return page;
}

const page = detailsPage();
const call = (name, ...args) => structuredClone(pageValue(page, name)(...args));

describe('customer details of a record', () => {
  const cases = [
    { name: 'every field trimmed, the gender as it is',
      source: { phone: ' 077 ', email: ' a@b.lk ', nic: ' N1 ', gender: 'male', city: ' Galle ' },
      expected: { ...NO_DETAILS, phone: '077', email: 'a@b.lk', nic: 'N1', gender: 'male', city: 'Galle' } },
    { name: 'a contact without an at sign is the phone',
      source: { contact: ' 0771234567 ' }, expected: { ...NO_DETAILS, phone: '0771234567' } },
    { name: 'a contact with an at sign is the e-mail',
      source: { contact: 'me@example.com' }, expected: { ...NO_DETAILS, email: 'me@example.com' } },
    { name: 'own fields win over the contact',
      source: { contact: '0770000000', phone: '0771111111' }, expected: { ...NO_DETAILS, phone: '0771111111' } },
    { name: 'nothing given', source: undefined, expected: NO_DETAILS },
  ];
  for (const { name, source, expected } of cases) {
    test(name, () => assert.deepEqual(call('customerDetailsFrom', source), expected));
  }

  test('the form keeps the phone in its contact field, without the e-mail fallback', () => {
    assert.deepEqual(call('customerDetailsFromForm', { contact: ' 077 ', phone: 'ignored', email: '', gender: 'other' }),
      { ...NO_DETAILS, phone: '077', gender: 'other' });
    assert.deepEqual(call('customerDetailsFromForm', { contact: 'x@y.lk' }), { ...NO_DETAILS, phone: 'x@y.lk' });
  });

  test('a booking\'s snapshot wins field by field, even empty; its contact wins for phone and e-mail', () => {
    const client = { ...NO_DETAILS, phone: '0771', email: 'c@c.lk', nic: 'C', city: 'Kandy' };
    assert.deepEqual(call('bookingCustomerDetails', { nic: '', city: 'Galle' }, client),
      { ...NO_DETAILS, phone: '0771', email: 'c@c.lk', nic: '', city: 'Galle' });
    assert.deepEqual(call('bookingCustomerDetails', { contact: 'b@b.lk' }, client),
      { ...NO_DETAILS, phone: '0771', email: 'b@b.lk', nic: 'C', city: 'Kandy' });
    assert.deepEqual(call('bookingCustomerDetails', { nic: null }, client),
      { ...NO_DETAILS, phone: '0771', email: 'c@c.lk', nic: 'C', city: 'Kandy' });
    assert.deepEqual(call('bookingCustomerDetails', undefined, undefined), NO_DETAILS);
  });

  test('gender labels', () => {
    assert.deepEqual(['female', 'male', 'other', 'prefer-not-to-say', '', 'robot', undefined]
      .map((value) => call('customerGenderLabel', value)),
    ['Female', 'Male', 'Other', 'Prefer not to say', 'Not provided', 'Not provided', 'Not provided']);
  });
});

describe('customer detail rules', () => {
  // Each problem names the field it concerns, which the dialog focuses.
  const PHONE = { field: 'phone', message: 'Enter a valid phone number using digits and an optional country code.' };
  const EMAIL = { field: 'email', message: 'Enter a valid email address or leave it blank.' };
  const GENDER = { field: 'gender', message: 'Choose the customer’s gender or Prefer not to say.' };
  const ADDRESS = { field: 'addressLine1', message: 'One of the address fields is too long.' };
  const cases = [
    ['a complete new customer', VALID, true, undefined, null],
    ['no phone', { ...VALID, phone: '' }, true, undefined,
      { field: 'phone', message: 'Enter the customer’s phone number.' }],
    ['five digits', { ...VALID, phone: '12345' }, true, undefined, PHONE],
    ['six digits', { ...VALID, phone: '123456' }, true, undefined, null],
    ['twenty-one digits', { ...VALID, phone: '1'.repeat(21) }, true, undefined, PHONE],
    ['a plus sign inside', { ...VALID, phone: '077+123456' }, true, undefined, PHONE],
    ['letters', { ...VALID, phone: '077 CALL ME1' }, true, undefined, PHONE],
    ['over 40 characters', { ...VALID, phone: `${'1 '.repeat(20)}1` }, true, undefined, PHONE],
    ['an unchanged old phone of an edit', { ...VALID, phone: '12' }, false, { ...VALID, phone: '12' }, null],
    ['a changed phone of an edit', { ...VALID, phone: '13' }, false, { ...VALID, phone: '12' }, PHONE],
    ['an edit that clears the phone', { ...VALID, phone: '' }, false, VALID, PHONE],
    ['an edit of a customer who never had a phone', { ...VALID, phone: '' }, false, { ...VALID, phone: '' }, null],
    ['an e-mail with a dotted domain', { ...VALID, email: 'a.b@mail.example.lk' }, true, undefined, null],
    ['an e-mail without a dot after the at sign', { ...VALID, email: 'a@b' }, true, undefined, EMAIL],
    ['an e-mail with a space', { ...VALID, email: 'a b@c.lk' }, true, undefined, EMAIL],
    ['an e-mail with two at signs', { ...VALID, email: 'a@b@c.lk' }, true, undefined, EMAIL],
    ['an e-mail over 150 characters', { ...VALID, email: `${'a'.repeat(146)}@b.lk` }, true, undefined, EMAIL],
    ['an unchanged old e-mail of an edit', { ...VALID, email: 'old' }, false, { ...VALID, email: 'old' }, null],
    ['an edit that clears the e-mail', { ...VALID, email: '' }, false, { ...VALID, email: 'a@b.lk' }, null],
    ['no NIC', { ...VALID, nic: '' }, true, undefined, { field: 'nic',
      message: 'Enter the customer’s NIC or national identity number.' }],
    ['a NIC over 40 characters', { ...VALID, nic: 'N'.repeat(41) }, false, VALID, { field: 'nic',
      message: 'NIC must be 40 characters or fewer.' }],
    ['no gender', { ...VALID, gender: '' }, true, undefined, GENDER],
    ['an edit without gender', { ...VALID, gender: '' }, false, VALID, null],
    ['an unknown gender', { ...VALID, gender: 'robot' }, false, VALID, GENDER],
    ['an unknown gender for a new customer', { ...VALID, gender: 'robot' }, true, undefined, GENDER],
    ['an unchanged stored gender the dialog does not offer', { ...VALID, gender: 'non-binary' }, false,
      { ...VALID, gender: 'non-binary' }, null],
    ['an address line over 200', { ...VALID, addressLine2: 'x'.repeat(201) }, true, undefined, ADDRESS],
    ['a city of 100', { ...VALID, city: 'x'.repeat(100) }, true, undefined, null],
    ['a postal code over 20', { ...VALID, postalCode: '1'.repeat(21) }, true, undefined, ADDRESS],
  ];
  for (const [name, details, required, previous, expected] of cases) {
    test(name, () => assert.deepEqual(call('customerDetailsProblem', details, required, previous), expected));
  }
});

describe('linking a saved booking to its client', () => {
  const clients = () => [
    { id: 'c1', name: 'Nimali Silva', contact: '0771234567', ...NO_DETAILS, phone: '0771234567', city: 'Kandy', regular: true },
    { id: 'c2', name: 'Kasun Perera', contact: 'KASUN@example.com', ...NO_DETAILS, email: 'KASUN@example.com', regular: false },
  ];

  function link(record, previous, chosen = '') {
    pageValue(page, `globalThis.selectedClientId = ${JSON.stringify(chosen)}`);
    const data = { clients: clients() };
    const saved = { ...record };
    pageValue(page, 'linkBookingClient')(data, saved, previous);
    return structuredClone({ clients: data.clients, record: saved });
  }

  test('a new booking finds its client by name and contact regardless of case and copies every detail', () => {
    const record = { client: 'kasun PERERA', ...NO_DETAILS, email: 'kasun@example.com', nic: 'K1', contact: 'kasun@example.com' };
    const { clients: after, record: saved } = link(record, undefined);
    assert.equal(saved.clientId, 'c2');
    assert.deepEqual(after[1], {
      id: 'c2', name: 'Kasun Perera', contact: 'kasun@example.com', ...NO_DETAILS, email: 'kasun@example.com', nic: 'K1',
      regular: false,
    });
  });

  test('an edit copies only the details that changed', () => {
    const previous = { ...NO_DETAILS, phone: '0771234567', city: '' };
    const record = { client: 'Nimali Silva', contact: '0771234567', ...NO_DETAILS, phone: '0771234567', nic: 'N9' };
    const { clients: after } = link(record, previous);
    // The city was empty in the booking before and still is: the client keeps Kandy.
    assert.deepEqual([after[0].nic, after[0].city, after[0].contact], ['N9', 'Kandy', '0771234567']);
  });

  test('the chosen client wins over a name match', () => {
    const record = { client: 'Someone', contact: '0779', ...NO_DETAILS, phone: '0779' };
    const { clients: after, record: saved } = link(record, undefined, 'c1');
    assert.equal(saved.clientId, 'c1');
    assert.deepEqual([after[0].phone, after[0].contact, after[0].name], ['0779', '0779', 'Nimali Silva']);
  });

  test('no match appends a new client that is not regular', () => {
    const record = { client: 'Nimali Silva', contact: '0700000000', ...NO_DETAILS, phone: '0700000000', gender: 'female' };
    const { clients: after, record: saved } = link(record, undefined);
    assert.equal(after.length, 3);
    assert.deepEqual(after[2], {
      id: saved.clientId, name: 'Nimali Silva', contact: '0700000000', ...NO_DETAILS, phone: '0700000000', gender: 'female',
      regular: false,
    });
  });
});
