'use strict';

// The pure pieces of the Clients page: which bookings are a client's, and
// which clients the directory's name, date and service filters keep.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { createPage, pageValue, runScripts } = require('./page-context.js');

// The script needs only its dialog and somewhere to bind listeners.
function clientHistoryPage() {
  const element = () => ({ setAttribute() {}, addEventListener() {} });
  const document = { addEventListener() {} };
  const page = runScripts(createPage({ document, pageDialog: element }), 'typed-date-fields.js', 'client-history.js');
  return (name) => pageValue(page, name);
}

const script = clientHistoryPage();
const clientVisits = script('clientVisits');
const matchesClientFilters = script('matchesClientFilters');

const ids = (bookings) => bookings.map((booking) => booking.id);

describe('a client\'s visits', () => {
  const nimali = { id: 'c1', name: 'Nimali Silva', contact: '0771234567' };

  test('a booking with a client id belongs to that client only, whatever its name says', () => {
    const data = {
      appointments: [
        { id: 'a1', clientId: 'c1', client: 'Someone else', contact: 'x' },
        { id: 'a2', clientId: 'c2', client: 'Nimali Silva', contact: '0771234567' },
        { id: 'a3', clientId: 'c1', client: 'Nimali Silva', contact: '0771234567' },
      ],
    };
    assert.deepEqual(ids(clientVisits(data, nimali)), ['a1', 'a3']);
  });

  test('a booking without a client id belongs by name and contact, letter case aside', () => {
    const data = {
      appointments: [
        { id: 'a1', client: 'NIMALI silva', contact: '0771234567' },
        { id: 'a2', client: 'Nimali Silva', contact: '0770000000' },
        { id: 'a3', client: 'Nimali', contact: '0771234567' },
        { id: 'a4', clientId: '', client: 'nimali silva', contact: '0771234567' },
      ],
    };
    assert.deepEqual(ids(clientVisits(data, nimali)), ['a1', 'a4']);
  });

  test('an absent contact counts as empty on either side', () => {
    const withoutContact = { id: 'c3', name: 'Kasun Perera' };
    const data = {
      appointments: [
        { id: 'a1', client: 'kasun perera' },
        { id: 'a2', client: 'Kasun Perera', contact: '' },
        { id: 'a3', client: 'Kasun Perera', contact: 'kasun@example.com' },
      ],
    };
    assert.deepEqual(ids(clientVisits(data, withoutContact)), ['a1', 'a2']);
    assert.deepEqual(ids(clientVisits(data, { ...withoutContact, contact: '' })), ['a1', 'a2']);
  });

  test('e-mail contacts compare without case too', () => {
    const customer = { id: 'c4', name: 'Ama', contact: 'Ama@Example.com' };
    const data = { appointments: [{ id: 'a1', client: 'ama', contact: 'ama@example.COM' }] };
    assert.deepEqual(ids(clientVisits(data, customer)), ['a1']);
  });
});

describe('the directory filter', () => {
  const customer = {
    id: 'c1', name: 'Nimali Silva', contact: '0771234567', phone: '0771234567',
    email: 'Nimali@Example.com', nic: '199012345678',
  };
  const data = {
    appointments: [
      { id: 'a1', clientId: 'c1', date: '2025-06-01', service: 'Haircut' },
      { id: 'a2', clientId: 'c1', date: '2025-06-10', service: 'Colour' },
      { id: 'a3', clientId: 'c1', date: '2025-07-20', service: 'Haircut' },
      { id: 'a4', clientId: 'c2', date: '2025-06-05', service: 'Manicure' },
    ],
  };
  const visitless = { id: 'c9', name: 'Ruwan Fernando', contact: '0719999999', phone: '0719999999' };

  // [what, client, name, from, to, service, matches]
  const cases = [
    ['no filter matches everyone', customer, '', '', '', '', true],
    ['no filter matches a client without visits', visitless, '', '', '', '', true],
    ['the name, ignoring case and surrounding spaces', customer, '  nimali SIL ', '', '', '', true],
    ['the contact', customer, '0771234', '', '', '', true],
    ['the e-mail, ignoring case', customer, 'nimali@example', '', '', '', true],
    ['the NIC', customer, '19901234', '', '', '', true],
    ['text found in no field', customer, 'kasun', '', '', '', false],
    ['the search spans the joined fields with one space', customer, 'silva 0771234567', '', '', '', true],
    ['a "from" date with an empty "to" date keeps later visits', customer, '', '2025-07-01', '', '', true],
    ['a "from" date after every visit', customer, '', '2025-07-21', '', '', false],
    ['a "from" date on the last visit itself', customer, '', '2025-07-20', '', '', true],
    ['a "to" date before every visit', customer, '', '', '2025-05-31', '', false],
    ['a "to" date on the first visit itself', customer, '', '', '2025-06-01', '', true],
    ['both dates equal: that day only', customer, '', '2025-06-10', '2025-06-10', '', true],
    ['both dates equal on a day without a visit', customer, '', '2025-06-11', '2025-06-11', '', false],
    ['the service alone', customer, '', '', '', 'Colour', true],
    ['a service the client never had', customer, '', '', '', 'Manicure', false],
    ['the service name matches exactly, not by case', customer, '', '', '', 'haircut', false],
    ['dates and service met by one visit', customer, '', '2025-06-01', '2025-06-30', 'Haircut', true],
    // In range: a Colour visit; the Haircut visit lies outside the range.
    ['dates and service met only by two different visits', customer, '', '2025-06-05', '2025-06-30', 'Haircut', false],
    ['the name must match as well as a visit', customer, 'kasun', '', '', 'Haircut', false],
    ['a client without visits never matches a date', visitless, '', '2025-01-01', '', '', false],
    ['a client without visits never matches a service', visitless, 'ruwan', '', '', 'Haircut', false],
  ];
  for (const [what, client, name, from, to, service, expected] of cases) {
    test(what, () => assert.equal(matchesClientFilters(data, client, name, from, to, service), expected));
  }

  test('a client\'s absent fields count as empty in the search', () => {
    const sparse = { id: 'c5', name: 'Dilini' };
    assert.equal(matchesClientFilters(data, sparse, 'dilini', '', '', ''), true);
    assert.equal(matchesClientFilters(data, sparse, 'undefined', '', '', ''), false);
  });

  test('a visit found by name and contact counts under a date filter', () => {
    const byName = { appointments: [{ id: 'a1', client: 'nimali silva', contact: '0771234567', date: '2025-06-10' }] };
    assert.equal(matchesClientFilters(byName, customer, '', '2025-06-10', '2025-06-10', ''), true);
  });
});
