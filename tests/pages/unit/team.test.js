'use strict';

// The pure pieces of the Employees page: the next employee code, the colour
// of a role (its own, else one from the palette by a hash of its name, always
// a safe "#rrggbb") and which stored photos count as photos.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { pageValue } = require('./page-context.js');
const { loadWorkspacePage } = require('./workspace-page.js');

const DEFAULT_COLOR = '#538bc6';
const PALETTE = ['#538bc6', '#7775c8', '#b777a5', '#c68b53', '#6283a5', '#5c91a3'];

// The directory script with `db` holding these role colours.
function teamPage(roleColors = {}) {
  const { page } = loadWorkspacePage();
  pageValue(page, 'db').roleColors = roleColors;
  return (name) => pageValue(page, name);
}

describe('next employee code', () => {
  const nextCode = teamPage()('nextEmployeeCode');
  const staffOf = (codes) => codes.map((employeeCode, index) => ({ id: `s${index}`, name: 'x', employeeCode }));
  const cases = [
    { name: 'continues after the highest code; a gap below it stays open', codes: ['EMP-0003', 'EMP-0010'],
      expected: 'EMP-0011' },
    { name: 'starts at EMP-0001 when nobody has a code', codes: [undefined, ''], expected: 'EMP-0001' },
    { name: 'an empty staff starts at EMP-0001', codes: [], expected: 'EMP-0001' },
    { name: 'grows past four digits after EMP-9999', codes: ['EMP-9999', 'EMP-0001'], expected: 'EMP-10000' },
    { name: 'short codes count by their number', codes: ['EMP-7'], expected: 'EMP-0008' },
    { name: 'codes of other forms do not raise the number', codes: ['E-7', 'EMP-0002', 'emp-0040', 'EMP-12a', 'EMP-'],
      expected: 'EMP-0003' },
    { name: 'numbers past the exact range of a double stay exact and distinct',
      codes: ['EMP-9007199254740993'], expected: 'EMP-9007199254740994' },
    { name: 'a huge number is written out, never as an exponent', codes: ['EMP-99999999999999999999999'],
      expected: 'EMP-100000000000000000000000' },
  ];
  for (const { name, codes, expected } of cases) {
    test(name, () => assert.equal(nextCode(staffOf(codes)), expected));
  }
});

describe('role colour', () => {
  // The hash as described: (hash × 31 + first code unit) modulo 2^32 per
  // code point, counted with BigInt here so that no rounding can hide.
  function expectedPaletteColor(name) {
    let hash = 0n;
    for (const character of name) hash = (hash * 31n + BigInt(character.charCodeAt(0))) % 2n ** 32n;
    return PALETTE[Number(hash % 6n)];
  }

  test('the standard roles get their palette colours', () => {
    const roleColor = teamPage()('roleColor');
    assert.deepEqual(['Owner', 'Manager', 'Employee'].map(roleColor), ['#7775c8', '#5c91a3', '#6283a5']);
  });

  test('the hash wraps at 2^32 and counts a character outside the first plane once', () => {
    const roleColor = teamPage()('roleColor');
    const names = ['Senior colour specialist and front desk lead', 'Receptionist', '美容師', 'Nail artist 💅',
      '💅💅💅💅💅💅💅💅', '', 'a'];
    for (const name of names) assert.equal(roleColor(name), expectedPaletteColor(name), name);
    // One character above the first plane hashes as its first code unit only.
    assert.equal(roleColor('💅'), PALETTE[0xd83d % 6]);
  });

  test('a role\'s own colour wins; one that is not #rrggbb is shown as the default colour', () => {
    const roleColor = teamPage({
      Stylist: '#AbCdEf', Owner: 'red', Manager: '#12345', Employee: '#1234567', Therapist: '#12345g',
      Receptionist: ' #123456', Nails: 42,
    })('roleColor');
    assert.equal(roleColor('Stylist'), '#AbCdEf');
    for (const role of ['Owner', 'Manager', 'Employee', 'Therapist', 'Receptionist', 'Nails']) {
      assert.equal(roleColor(role), DEFAULT_COLOR, role);
    }
  });

  test('names of built-in object members are plain names, and a missing role gets a palette colour', () => {
    const roleColor = teamPage()('roleColor');
    assert.equal(roleColor('constructor'), expectedPaletteColor('constructor'));
    assert.equal(roleColor('__proto__'), expectedPaletteColor('__proto__'));
    assert.ok(PALETTE.includes(roleColor(undefined)));
  });

  test('safeRoleColor passes #rrggbb in either case and turns anything else into the default', () => {
    const safeRoleColor = teamPage()('safeRoleColor');
    for (const color of ['#538bc6', '#ABCDEF', '#000000']) assert.equal(safeRoleColor(color), color);
    for (const color of ['red', '#fff', '#12345', '#1234567', '538bc6', '#53 8bc6', 'url(x)', '', null, undefined, 0x538bc6]) {
      assert.equal(safeRoleColor(color), DEFAULT_COLOR, String(color));
    }
  });
});

describe('employee photos', () => {
  const validEmployeePhoto = teamPage()('validEmployeePhoto');

  test('JPEG, PNG and WebP data addresses with base64 content count as photos', () => {
    for (const type of ['jpeg', 'png', 'webp']) {
      assert.equal(validEmployeePhoto(`data:image/${type};base64,/9j/4AAQSkZJRg+/==`), true, type);
    }
  });

  test('anything else is no photo', () => {
    const refused = [
      'data:image/gif;base64,R0lGODlhAQABAAAAACw=', 'data:image/svg+xml;base64,PHN2Zz4=',
      'data:image/png;base64,', 'data:image/png,iVBORw0KGgo=', 'data:image/png;base64,iVBO Rw0=',
      'data:image/png;base64,abc"><img src=x>', 'https://example.com/photo.png', 'DATA:IMAGE/PNG;BASE64,iVBO',
      'data:image/png;base64,iVBO\n', '', null, undefined, 42, {},
    ];
    for (const value of refused) assert.equal(validEmployeePhoto(value), false, String(value));
  });
});
