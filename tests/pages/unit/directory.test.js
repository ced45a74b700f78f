'use strict';

// The load normalisation of a booking document: employee codes, the role
// list, the customer details of clients and the link of every appointment
// to a client record.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { pageValue } = require('./page-context.js');
const { loadWorkspacePage } = require('./workspace-page.js');

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const NO_DETAILS = {
  phone: '', email: '', nic: '', gender: '', addressLine1: '', addressLine2: '', city: '', postalCode: '',
};

function normalized(data) {
  const { page } = loadWorkspacePage();
  const copy = structuredClone({ staff: [], clients: [], appointments: [], ...data });
  pageValue(page, 'normalizeDirectory')(copy);
  // Back into this realm, so that deepEqual compares plain arrays and objects.
  return structuredClone(copy);
}

const employees = (...codes) => codes.map((employeeCode, index) =>
  ({ id: `s${index + 1}`, name: `Person ${index + 1}`, role: 'Employee', employeeCode }));

describe('employee codes', () => {
  const cases = [
    { name: 'a repeated code gets the next free number; the first keeps it',
      codes: ['EMP-0003', 'EMP-0003', 'EMP-0007'], expected: ['EMP-0003', 'EMP-0008', 'EMP-0007'] },
    { name: 'missing and empty codes are numbered from the highest code',
      codes: [undefined, 'EMP-0002', '', null], expected: ['EMP-0003', 'EMP-0002', 'EMP-0004', 'EMP-0005'] },
    { name: 'a staff without codes starts at EMP-0001',
      codes: [undefined, undefined], expected: ['EMP-0001', 'EMP-0002'] },
    { name: 'numbers beyond four digits keep all their digits',
      codes: ['EMP-12345', ''], expected: ['EMP-12345', 'EMP-12346'] },
    { name: 'codes of another form are kept and not counted',
      codes: ['Front desk', 'emp-0009', 'EMP-12a', 'EMP-0001', ''],
      expected: ['Front desk', 'emp-0009', 'EMP-12a', 'EMP-0001', 'EMP-0002'] },
    { name: 'codes beyond the exact range of a double are counted exactly',
      codes: ['EMP-9007199254740993', ''], expected: ['EMP-9007199254740993', 'EMP-9007199254740994'] },
    { name: 'twenty-three digits never turn into an exponent',
      codes: ['EMP-10000000000000000000000', 'EMP-10000000000000000000000', ''],
      expected: ['EMP-10000000000000000000000', 'EMP-10000000000000000000001', 'EMP-10000000000000000000002'] },
  ];
  for (const { name, codes, expected } of cases) {
    test(name, () => {
      const { staff } = normalized({ staff: employees(...codes) });
      assert.deepEqual(staff.map((employee) => employee.employeeCode), expected);
    });
  }

  test('nextEmployeeCode looks at the whole staff and leaves it unchanged', () => {
    const { page } = loadWorkspacePage();
    const staff = employees('EMP-0004', 'EMP-12345', '');
    const before = structuredClone(staff);
    assert.equal(pageValue(page, 'nextEmployeeCode')(staff), 'EMP-12346');
    assert.deepEqual(staff, before);
    assert.equal(pageValue(page, 'nextEmployeeCode')([]), 'EMP-0001');
  });
});

describe('roles', () => {
  const cases = [
    { name: 'a new document gets the three standard roles', roles: undefined, staffRoles: ['Owner'],
      expected: ['Owner', 'Manager', 'Employee'] },
    { name: 'an employee role with blanks is listed trimmed, once, before Owner', roles: undefined,
      staffRoles: ['  Stylist ', 'Stylist', 'Owner'], expected: ['Stylist', 'Owner', 'Manager', 'Employee'] },
    { name: 'stored roles come first in their order; empty names are dropped',
      roles: ['Receptionist', ' ', 'Manager', 'Receptionist '], staffRoles: ['Therapist', ''],
      expected: ['Receptionist', 'Manager', 'Therapist', 'Owner', 'Employee'] },
  ];
  for (const { name, roles, staffRoles, expected } of cases) {
    test(name, () => {
      const staff = staffRoles.map((role, index) => ({ id: `s${index}`, name: 'x', role }));
      assert.deepEqual(normalized({ roles, staff }).roles, expected);
    });
  }

  test('roleColors and waitlist are added when missing and kept when present', () => {
    const fresh = normalized({});
    assert.deepEqual([fresh.roleColors, fresh.waitlist], [{}, []]);
    const kept = normalized({ roleColors: { Owner: '#123456' }, waitlist: [{ id: 'w1' }] });
    assert.deepEqual([kept.roleColors, kept.waitlist], [{ Owner: '#123456' }, [{ id: 'w1' }]]);
  });
});

describe('clients', () => {
  const cases = [
    { name: 'an e-mail contact becomes the e-mail; the phone stays empty',
      client: { contact: ' nimali@example.com ' }, expected: { email: 'nimali@example.com', phone: '' } },
    { name: 'a phone contact becomes the phone',
      client: { contact: ' 0771234567 ' }, expected: { phone: '0771234567', email: '' } },
    { name: 'details given win over the contact and are trimmed',
      client: { contact: '0770000000', phone: ' 0771111111 ', city: ' Kandy ' },
      expected: { phone: '0771111111', city: 'Kandy' } },
    { name: 'gender is taken as it is',
      client: { gender: 'female' }, expected: { gender: 'female' } },
    { name: 'a card code becomes the pass code of a regular customer',
      client: { cardCode: 'abc123' }, expected: { passCode: 'abc123', regular: true } },
    { name: 'a pass code is kept over the card code',
      client: { cardCode: 'old', passCode: 'new' }, expected: { passCode: 'new', regular: true } },
    { name: 'a customer marked not regular stays so despite a pass code',
      client: { passCode: 'p1', regular: false }, expected: { passCode: 'p1', regular: false } },
    { name: 'a customer without a pass code is not regular',
      client: { cardCode: '' }, expected: { regular: false } },
  ];
  for (const { name, client, expected } of cases) {
    test(name, () => {
      const [loaded] = normalized({ clients: [{ id: 'c1', name: 'Nimali', ...client }] }).clients;
      assert.deepEqual(Object.fromEntries(Object.keys(NO_DETAILS).map((field) => [field, loaded[field]])),
        { ...NO_DETAILS, ...Object.fromEntries(Object.entries(expected).filter(([key]) => key in NO_DETAILS)) });
      for (const [key, value] of Object.entries(expected)) assert.deepEqual(loaded[key], value, key);
    });
  }
});

describe('appointments linked to clients', () => {
  const appointment = (fields) => ({ id: 'a1', client: 'Nimali Silva', service: 'Cut', ...fields });
  const cases = [
    { name: 'a clientId of an existing client is kept',
      clients: [{ id: 'c1', name: 'Somebody else' }], fields: { clientId: 'c1' }, linked: 'c1' },
    { name: 'a name in other letter case and the same contact',
      clients: [{ id: 'c1', name: 'nimali silva', contact: '0771' }, { id: 'c2', name: 'NIMALI SILVA', contact: 'N@X.LK' }],
      fields: { contact: 'n@x.lk' }, linked: 'c2' },
    { name: 'a clientId naming no client is replaced by the name match',
      clients: [{ id: 'c1', name: 'Nimali Silva' }], fields: { clientId: 'gone' }, linked: 'c1' },
    { name: 'the only client of that name when the appointment has no contact',
      clients: [{ id: 'c1', name: 'NIMALI silva', contact: '0771' }], fields: {}, linked: 'c1' },
    { name: 'the only client of that name when the client has no contact',
      clients: [{ id: 'c1', name: 'Nimali Silva' }], fields: { contact: '0772' }, linked: 'c1' },
    { name: 'a single client whose other contact differs is not the one',
      clients: [{ id: 'c1', name: 'Nimali Silva', contact: '0771' }], fields: { contact: '0772' }, linked: 'new' },
    { name: 'two clients of that name and no matching contact make a new client',
      clients: [{ id: 'c1', name: 'Nimali Silva', contact: '0771' }, { id: 'c2', name: 'nimali silva', contact: '0773' }],
      fields: {}, linked: 'new' },
  ];
  for (const { name, clients, fields, linked } of cases) {
    test(name, () => {
      const data = normalized({ clients, appointments: [appointment(fields)] });
      const [booked] = data.appointments;
      if (linked === 'new') {
        assert.equal(data.clients.length, clients.length + 1);
        assert.equal(data.clients.at(-1).id, booked.clientId);
        assert.match(booked.clientId, UUID_V4);
      } else {
        assert.equal(booked.clientId, linked);
        assert.equal(data.clients.length, clients.length);
      }
    });
  }

  test('a new client takes the appointment\'s name, contact and details and is not regular', () => {
    const data = normalized({
      appointments: [
        appointment({ contact: ' nimali@example.com ', city: ' Galle ', gender: 'female' }),
        appointment({ id: 'a2', client: 'NIMALI SILVA', contact: ' nimali@example.com ' }),
      ],
    });
    assert.equal(data.clients.length, 1, 'the second appointment finds the client made for the first');
    const [client] = data.clients;
    assert.deepEqual({ ...client, id: 'new' }, {
      id: 'new', name: 'Nimali Silva', contact: ' nimali@example.com ',
      ...NO_DETAILS, email: 'nimali@example.com', city: 'Galle', gender: 'female', regular: false,
    });
    assert.deepEqual(data.appointments.map((booked) => booked.clientId), [client.id, client.id]);
  });
});

describe('fields the store answers unset', () => {
  test('null fields and empty appointment notes are dropped; every other value stays', () => {
    const data = normalized({
      staff: [{ id: 's1', name: 'Ada', role: 'Owner', employeeCode: 'EMP-0001', photo: null, availability: null, color: '' }],
      clients: [{ id: 'c1', name: 'Nimali', contact: null, notes: '', passCode: null, cardCode: '' }],
      appointments: [
        { id: 'a1', client: 'Nimali', clientId: 'c1', notes: '', contact: null, price: 0 },
        { id: 'a2', client: 'Nimali', clientId: 'c1', notes: 'call first' },
      ],
    });
    assert.deepEqual(Object.keys(data.staff[0]).sort(), ['color', 'employeeCode', 'id', 'name', 'role']);
    assert.equal(data.clients[0].notes, '', 'a client\'s notes belong to the store and stay');
    assert.equal(Object.hasOwn(data.clients[0], 'passCode'), false);
    assert.equal(Object.hasOwn(data.appointments[0], 'notes'), false);
    assert.equal(Object.hasOwn(data.appointments[0], 'contact'), false);
    assert.equal(data.appointments[0].price, 0);
    assert.equal(data.appointments[1].notes, 'call first');
  });
});
