'use strict';

// BookingModel: overlap between bookings of one employee, required details
// and value ranges, and the shop's opening hours. The suite runs under a
// pinned zone and under zones that change their clocks (see CMakeLists.txt):
// every answer is in minutes of the day, so none depends on the zone.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { loadRules } = require('./rules-page.js');

const { BookingModel, localNoon } = loadRules();

function booking(changes = {}) {
  return {
    id: 'new', client: 'Nimali Silva', service: 'Haircut', staff: 's1', date: '2025-06-13', time: '10:00',
    duration: 30, price: 2500, deposit: 0, status: 'Confirmed', ...changes,
  };
}

// Zones that change their clocks, and a day on which each does: a test run
// under one of them must see the change, or it proves nothing.
const CLOCK_CHANGES = {
  'Europe/London': ['2025-03-30', '2025-10-26'],
  'America/New_York': ['2025-03-09', '2025-11-02'],
};

describe('the zone of this run', () => {
  const changes = CLOCK_CHANGES[process.env.TZ];
  test('a zone with summer time changes its clocks on its change days', { skip: !changes }, () => {
    for (const date of changes) {
      const [year, month, day] = date.split('-').map(Number);
      const before = new Date(year, month - 1, day, 0, 30).getTimezoneOffset();
      const after = new Date(year, month - 1, day, 12).getTimezoneOffset();
      assert.notEqual(before, after, `${process.env.TZ} changes its clocks on ${date}`);
    }
  });
});

describe('conflict', () => {
  const existing = [
    booking({ id: 'a', time: '10:00', duration: 60 }),
    booking({ id: 'cancelled', time: '14:00', duration: 60, status: 'Cancelled' }),
    booking({ id: 'no-show', time: '15:00', duration: 60, status: 'No-show' }),
    booking({ id: 'other-employee', staff: 's2', time: '16:00', duration: 60 }),
    booking({ id: 'next-day', date: '2025-06-14', time: '12:00', duration: 60 }),
    booking({ id: 'bad-time', time: '9:30', duration: 600 }),
    booking({ id: 'bad-date', date: '2025-02-30', time: '17:00', duration: 60 }),
    // 01:30 for 120 minutes on the days London and New York put their clocks
    // forward: minutes 90 to 210 of the day, 01:30 to 03:30 on the clock face.
    booking({ id: 'london-spring', date: '2025-03-30', time: '01:30', duration: 120 }),
    booking({ id: 'new-york-spring', date: '2025-03-09', time: '01:30', duration: 120 }),
    // 01:30 for 60 minutes on the days they put them back.
    booking({ id: 'london-autumn', date: '2025-10-26', time: '01:30', duration: 60 }),
    booking({ id: 'new-york-autumn', date: '2025-11-02', time: '01:30', duration: 60 }),
  ];
  const cases = [
    { name: 'starting when the other ends', changes: { time: '11:00' }, expected: false },
    { name: 'starting a minute before it ends', changes: { time: '10:59' }, expected: true },
    { name: 'ending when the other starts', changes: { time: '09:30' }, expected: false },
    { name: 'ending a minute after it starts', changes: { time: '09:31' }, expected: true },
    { name: 'around it', changes: { time: '09:00', duration: 180 }, expected: true },
    { name: 'inside it', changes: { time: '10:15', duration: 15 }, expected: true },
    { name: 'the same booking edited', changes: { id: 'a', time: '10:30' }, expected: false },
    { name: 'a cancelled or no-show booking', changes: { time: '14:00', duration: 120 }, expected: false },
    { name: 'another employee', changes: { time: '16:00' }, expected: false },
    { name: 'another date', changes: { date: '2025-06-14', time: '12:30' }, expected: true },
    { name: 'a booking whose time is not HH:MM never overlaps', changes: { time: '19:00' }, expected: false },
    { name: 'a booking whose date is not a real date never overlaps', changes: { date: '2025-02-30', time: '17:00' },
      expected: false },
    { name: 'the new booking\'s own time not HH:MM', changes: { time: '10:0' }, expected: false },
    { name: 'the new booking\'s own date not real', changes: { date: '2025-06-31' }, expected: false },
    { name: 'London spring day: 03:29 is inside 01:30-03:30', changes: { date: '2025-03-30', time: '03:29' },
      expected: true },
    { name: 'London spring day: 03:30 is after it, whatever the clocks did', changes: { date: '2025-03-30',
      time: '03:30' }, expected: false },
    { name: 'London spring day: 01:00 for 30 minutes ends when it starts', changes: { date: '2025-03-30',
      time: '01:00' }, expected: false },
    { name: 'New York spring day: 03:29 is inside 01:30-03:30', changes: { date: '2025-03-09', time: '03:29' },
      expected: true },
    { name: 'New York spring day: 03:30 is after it', changes: { date: '2025-03-09', time: '03:30' },
      expected: false },
    { name: 'New York spring day: 02:30, a time its clocks skip, is inside', changes: { date: '2025-03-09',
      time: '02:30' }, expected: true },
    { name: 'London autumn day: 02:30 is after 01:30-02:30', changes: { date: '2025-10-26', time: '02:30' },
      expected: false },
    { name: 'London autumn day: 02:29 is inside it', changes: { date: '2025-10-26', time: '02:29' },
      expected: true },
    { name: 'New York autumn day: 02:30 is after 01:30-02:30', changes: { date: '2025-11-02', time: '02:30' },
      expected: false },
  ];
  for (const { name, changes, expected } of cases) {
    test(name, () => assert.equal(BookingModel.conflict(existing, booking(changes)), expected));
  }
});

describe('validate', () => {
  const MISSING = 'Please fill in all appointment details.';
  const DURATION = 'Duration must be a whole number between 5 and 480 minutes.';
  const DEPOSIT = 'Deposit must be between zero and the service price.';
  const MIDNIGHT = 'Appointments must finish on the same day.';
  const cases = [
    { name: 'a complete booking', changes: {}, expected: '' },
    { name: 'a name of blanks', changes: { client: '   ' }, expected: MISSING },
    { name: 'no service', changes: { service: '' }, expected: MISSING },
    { name: 'no employee', changes: { staff: undefined }, expected: MISSING },
    { name: 'a one-digit hour', changes: { time: '9:30' }, expected: MISSING },
    { name: 'a time past the day', changes: { time: '24:00' }, expected: MISSING },
    { name: 'minutes past the hour', changes: { time: '10:60' }, expected: MISSING },
    { name: 'a date in another form', changes: { date: '13/06/2025' }, expected: MISSING },
    { name: 'a date that is not on the calendar', changes: { date: '2025-02-29' }, expected: MISSING },
    { name: 'the leap day of a leap year', changes: { date: '2028-02-29' }, expected: '' },
    { name: 'a time the clocks skip on a spring day is still a time of that day',
      changes: { date: '2025-03-09', time: '02:30' }, expected: '' },
    { name: 'the details come before the duration', changes: { client: '', duration: 4 }, expected: MISSING },
    { name: 'duration 4', changes: { duration: 4 }, expected: DURATION },
    { name: 'duration 5', changes: { duration: 5 }, expected: '' },
    { name: 'duration 480', changes: { duration: 480, time: '08:00' }, expected: '' },
    { name: 'duration 481', changes: { duration: 481 }, expected: DURATION },
    { name: 'duration 30.5', changes: { duration: 30.5 }, expected: DURATION },
    { name: 'duration as text', changes: { duration: '30' }, expected: DURATION },
    { name: 'a deposit above the price', changes: { deposit: 2500.01 }, expected: DEPOSIT },
    { name: 'a deposit equal to the price', changes: { deposit: 2500 }, expected: '' },
    { name: 'a negative deposit', changes: { deposit: -1 }, expected: DEPOSIT },
    { name: 'a negative price', changes: { price: -1, deposit: -2 }, expected: DEPOSIT },
    { name: 'a price that is not finite', changes: { price: Infinity }, expected: DEPOSIT },
    { name: 'a price as text', changes: { price: '2500' }, expected: DEPOSIT },
    { name: '23:00 for 60 minutes ends at midnight', changes: { time: '23:00', duration: 60 }, expected: '' },
    { name: '23:30 for 60 minutes', changes: { time: '23:30', duration: 60 }, expected: MIDNIGHT },
  ];
  for (const { name, changes, expected } of cases) {
    test(name, () => assert.equal(BookingModel.validate(booking(changes)), expected));
  }
});

describe('validateHours', () => {
  const week = (changes = {}) => Array.from({ length: 7 }, (_, day) =>
    ({ closed: day === 0, open: '09:00', close: '18:00', ...changes[day] }));
  const CLOSED = 'The shop is closed on this day. Choose another date.';
  const OUTSIDE = 'This booking must fit within shop hours: 09:00–18:00.';
  const cases = [
    { name: 'hours not enforced: a Sunday at night passes', settings: { enforceHours: false, hours: week() },
      changes: { date: '2025-06-15', time: '22:00' }, expected: '' },
    { name: 'a Sunday when Sunday is closed', settings: { enforceHours: true, hours: week() },
      changes: { date: '2025-06-15' }, expected: CLOSED },
    { name: '17:30 for 45 minutes', settings: { enforceHours: true, hours: week() },
      changes: { time: '17:30', duration: 45 }, expected: OUTSIDE },
    { name: '17:30 for 30 minutes ends at closing', settings: { enforceHours: true, hours: week() },
      changes: { time: '17:30', duration: 30 }, expected: '' },
    { name: 'starting at opening', settings: { enforceHours: true, hours: week() },
      changes: { time: '09:00' }, expected: '' },
    { name: 'a minute before opening', settings: { enforceHours: true, hours: week() },
      changes: { time: '08:59' }, expected: OUTSIDE },
    { name: 'each weekday has its own hours (Friday 10:00 to 14:00)',
      settings: { enforceHours: true, hours: week({ 5: { open: '10:00', close: '14:00' } }) },
      changes: { time: '13:30', duration: 60 }, expected: 'This booking must fit within shop hours: 10:00–14:00.' },
    { name: 'a week without the booking\'s day keeps it out', settings: { enforceHours: true, hours: [] },
      changes: {}, expected: CLOSED },
    { name: 'a day whose hours cannot be read admits nothing',
      settings: { enforceHours: true, hours: week({ 5: { open: '9' } }) },
      changes: {}, expected: 'This booking must fit within shop hours: 9–18:00.' },
    { name: 'the weekday of a spring-forward Sunday is Sunday in every zone',
      settings: { enforceHours: true, hours: week() }, changes: { date: '2025-03-30', time: '10:00' },
      expected: CLOSED },
    { name: 'a booking of 02:30 on New York\'s spring day is judged by its clock face',
      settings: { enforceHours: true, hours: week({ 0: { closed: false, open: '02:00', close: '03:00' } }) },
      changes: { date: '2025-03-09', time: '02:30', duration: 30 }, expected: '' },
  ];
  for (const { name, settings, changes, expected } of cases) {
    test(name, () => assert.equal(BookingModel.validateHours(booking(changes), settings), expected));
  }
});

describe('localNoon', () => {
  const cases = [
    { date: '2025-06-13', expected: [2025, 5, 13, 12] },
    { date: '2028-02-29', expected: [2028, 1, 29, 12] },
    { date: '0099-01-01', expected: [99, 0, 1, 12] },
    { date: '2025-03-30', expected: [2025, 2, 30, 12] },
    { date: '2025-02-29', expected: null },
    { date: '2025-13-01', expected: null },
    { date: '2025-6-13', expected: null },
    { date: ' 2025-06-13', expected: null },
    { date: undefined, expected: null },
  ];
  for (const { date, expected } of cases) {
    test(`${date}`, () => {
      const noon = localNoon(date);
      assert.deepEqual(noon && [noon.getFullYear(), noon.getMonth(), noon.getDate(), noon.getHours()], expected);
    });
  }
});
