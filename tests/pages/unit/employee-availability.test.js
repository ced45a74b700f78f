'use strict';

// An employee's working hours, breaks, time off and gap between bookings:
// the consistency of an availability record, the availability of one
// booking (each text with the employee's name), and when a booking must be
// looked at again.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { loadRules } = require('./rules-page.js');

const {
  availabilityMinutes, employeeScheduleError, employeeAvailabilityError, employeeBookingChanged,
} = loadRules();

// Monday to Saturday 09:00 to 17:00 with a break 12:00 to 12:30; Sunday closed.
function ownWeek(changes = {}) {
  return Array.from({ length: 7 }, (_, day) => ({
    closed: day === 0, open: '09:00', close: '17:00', breakStart: '12:00', breakEnd: '12:30', ...changes[day],
  }));
}

function availability(changes = {}) {
  return { useBusinessHours: false, days: ownWeek(), bufferMinutes: 0, timeOff: [], ...changes };
}

describe('availabilityMinutes', () => {
  const cases = [['00:00', 0], ['09:30', 570], ['23:59', 1439], ['24:00', NaN], ['9:30', NaN], ['09:60', NaN],
    ['09:30 ', NaN], ['', NaN], [undefined, NaN], [930, NaN]];
  for (const [time, expected] of cases) {
    test(`${JSON.stringify(time)} is ${expected}`, () => assert.equal(availabilityMinutes(time), expected));
  }
});

describe('employeeScheduleError', () => {
  const WEEK = 'Set seven working days and a booking gap between 0 and 120 minutes.';
  const DAY = 'Each working day needs a start time before its finish time.';
  const BREAK = 'Each break must start and end inside the working hours.';
  const DATES = 'Time off needs a valid start and end date.';
  const TIMES = 'Time off must finish after it starts, or leave both times empty for full days.';
  const leave = (changes) => ({ id: 't1', startDate: '2025-06-16', endDate: '2025-06-17', reason: '', ...changes });
  const cases = [
    { name: 'a consistent record', record: availability(), expected: '' },
    { name: 'six days', record: availability({ days: ownWeek().slice(1) }), expected: WEEK },
    { name: 'no days', record: availability({ days: undefined }), expected: WEEK },
    { name: 'a gap of 120 minutes', record: availability({ bufferMinutes: 120 }), expected: '' },
    { name: 'a gap of 121 minutes', record: availability({ bufferMinutes: 121 }), expected: WEEK },
    { name: 'a gap of 15.5 minutes', record: availability({ bufferMinutes: 15.5 }), expected: WEEK },
    { name: 'a negative gap', record: availability({ bufferMinutes: -1 }), expected: WEEK },
    { name: 'a working day that ends before it starts',
      record: availability({ days: ownWeek({ 2: { open: '17:00', close: '09:00' } }) }), expected: DAY },
    { name: 'a working day without a start', record: availability({ days: ownWeek({ 2: { open: '' } }) }),
      expected: DAY },
    { name: 'a closed day is not read', record: availability({ days: ownWeek({ 2: { closed: true, open: 'x' } }) }),
      expected: '' },
    { name: 'business hours: the own days are not read',
      record: availability({ useBusinessHours: true, days: ownWeek({ 2: { open: '18:00', breakEnd: '' } }) }),
      expected: '' },
    { name: 'a day without a break', record: availability({ days: ownWeek({ 2: { breakStart: '', breakEnd: '' } }) }),
      expected: '' },
    { name: 'a break with only its start', record: availability({ days: ownWeek({ 2: { breakEnd: '' } }) }),
      expected: BREAK },
    { name: 'a break outside the working day',
      record: availability({ days: ownWeek({ 2: { breakStart: '16:30', breakEnd: '17:30' } }) }), expected: BREAK },
    { name: 'a break that ends before it starts',
      record: availability({ days: ownWeek({ 2: { breakStart: '13:00', breakEnd: '12:00' } }) }), expected: BREAK },
    { name: 'a break from opening to closing',
      record: availability({ days: ownWeek({ 2: { breakStart: '09:00', breakEnd: '17:00' } }) }), expected: '' },
    { name: 'whole days off', record: availability({ timeOff: [leave()] }), expected: '' },
    { name: 'a single day off', record: availability({ timeOff: [leave({ endDate: '2025-06-16' })] }), expected: '' },
    { name: 'time off dated 31 February', record: availability({ timeOff: [leave({ startDate: '2025-02-31' })] }),
      expected: DATES },
    { name: 'time off ending before it starts', record: availability({ timeOff: [leave({ endDate: '2025-06-15' })] }),
      expected: DATES },
    { name: 'part of each day', record: availability({ timeOff: [leave({ startTime: '14:00', endTime: '15:00' })] }),
      expected: '' },
    { name: 'time off with only a start time', record: availability({ timeOff: [leave({ startTime: '14:00' })] }),
      expected: TIMES },
    { name: 'time off from 17:00 to 09:00 over several days',
      record: availability({ timeOff: [leave({ startTime: '17:00', endTime: '09:00' })] }), expected: TIMES },
    { name: 'the week comes before the days', record: availability({ bufferMinutes: 200,
      days: ownWeek({ 2: { open: '' } }) }), expected: WEEK },
    { name: 'the days come before time off', record: availability({ days: ownWeek({ 2: { open: '' } }),
      timeOff: [leave({ startDate: 'x' })] }), expected: DAY },
  ];
  for (const { name, record, expected } of cases) {
    test(name, () => assert.equal(employeeScheduleError(record), expected));
  }
});

describe('employeeAvailabilityError', () => {
  const shopHours = Array.from({ length: 7 }, (_, day) => ({ closed: day === 6, open: '10:00', close: '18:00' }));
  const appointment = (changes = {}) => ({
    id: 'new', client: 'Nimali Silva', service: 'Haircut', staff: 's2', date: '2025-06-13', time: '10:00',
    duration: 60, price: 0, deposit: 0, status: 'Confirmed', ...changes,
  });
  function documentWith(record, appointments = []) {
    return {
      settings: { enforceHours: false, hours: shopHours },
      staff: [{ id: 's1', name: 'Workspace owner' }, { id: 's2', name: 'Asha Perera', availability: record }],
      appointments,
    };
  }
  const gapOf = (bufferMinutes) => availability({ bufferMinutes });
  // Sunday from midnight, without a break, for the days the clocks change.
  const sundayFrom = (close) => ownWeek({ 0: { closed: false, open: '00:00', close, breakStart: '', breakEnd: '' } });
  const afternoonOff = [
    { id: 't', startDate: '2025-06-13', endDate: '2025-06-13', startTime: '14:00', endTime: '15:00', reason: '' }];
  const noBreakOnFriday = ownWeek({ 5: { breakStart: '', breakEnd: '' } });
  const neighbours = [
    appointment({ id: 'a', time: '14:00', duration: 60 }),
    appointment({ id: 'cancelled', time: '16:00', duration: 30, status: 'Cancelled' }),
    appointment({ id: 'other-day', date: '2025-06-14', time: '10:00' }),
    appointment({ id: 'other-employee', staff: 's1', time: '11:00' }),
  ];
  const cases = [
    { name: 'inside the working day', booking: {}, record: availability(), expected: '' },
    { name: 'a cancelled booking is not looked at', booking: { status: 'Cancelled', date: '2025-06-15' },
      record: availability(), expected: '' },
    { name: 'an employee who does not exist', booking: { staff: 's9' }, record: availability(),
      expected: 'Choose an existing employee.' },
    { name: 'an employee without a schedule', booking: { staff: 's1', date: '2025-06-15', time: '23:00' },
      record: availability(), expected: '' },
    { name: 'a record that is not consistent', booking: {}, record: availability({ bufferMinutes: 121 }),
      expected: 'Asha Perera: Set seven working days and a booking gap between 0 and 120 minutes.' },
    { name: 'a closed day', booking: { date: '2025-06-15' }, record: availability(),
      expected: 'Asha Perera is not working on this day.' },
    { name: 'a week without the day', booking: {}, record: availability({ days: [] }),
      expected: 'Asha Perera: Set seven working days and a booking gap between 0 and 120 minutes.' },
    { name: '16:30 for 60 minutes against 09:00 to 17:00', booking: { time: '16:30' }, record: availability(),
      expected: 'Asha Perera is available 09:00–17:00. The full appointment must fit.' },
    { name: 'before the start', booking: { time: '08:45' }, record: availability(),
      expected: 'Asha Perera is available 09:00–17:00. The full appointment must fit.' },
    { name: 'ending at closing', booking: { time: '16:00' }, record: availability(), expected: '' },
    { name: 'running into the break', booking: { time: '11:30', duration: 45 }, record: availability(),
      expected: 'Asha Perera is on a break 12:00–12:30.' },
    { name: 'ending as the break starts', booking: { time: '11:00' }, record: availability(), expected: '' },
    { name: 'starting as the break ends', booking: { time: '12:30' }, record: availability(), expected: '' },
    { name: 'business hours: the shop\'s day, and breaks in the own days are ignored',
      booking: { time: '11:30', duration: 60 }, record: availability({ useBusinessHours: true }), expected: '' },
    { name: 'business hours: the shop\'s hours hold',
      booking: { time: '09:30' }, record: availability({ useBusinessHours: true }),
      expected: 'Asha Perera is available 10:00–18:00. The full appointment must fit.' },
    { name: 'business hours: the shop\'s closed day', booking: { date: '2025-06-14' },
      record: availability({ useBusinessHours: true }), expected: 'Asha Perera is not working on this day.' },
    { name: 'a whole day off', booking: {}, record: availability({ timeOff: [
      { id: 't', startDate: '2025-06-12', endDate: '2025-06-13', reason: '' }] }),
    expected: 'Asha Perera has time off during this appointment.' },
    { name: 'time off on other days', booking: {}, record: availability({ timeOff: [
      { id: 't', startDate: '2025-06-14', endDate: '2025-06-20', reason: '' }] }), expected: '' },
    { name: 'time off 14:00 to 15:00 and a booking ending at 14:00', booking: { time: '13:00' },
      record: availability({ days: noBreakOnFriday, timeOff: afternoonOff }),
      expected: '' },
    { name: 'time off 14:00 to 15:00 and a booking running into it', booking: { time: '13:30' },
      record: availability({ days: noBreakOnFriday, timeOff: afternoonOff }),
      expected: 'Asha Perera has time off during this appointment.' },
    { name: 'a gap of 10: five minutes after another ends', booking: { time: '15:05' }, record: gapOf(10),
      expected: 'Asha Perera needs a 10-minute gap between bookings.' },
    { name: 'a gap of 10: ten minutes after another ends', booking: { time: '15:10' }, record: gapOf(10),
      expected: '' },
    { name: 'a gap of 10: ending five minutes before another starts', booking: { time: '12:55' },
      record: gapOf(10), expected: 'Asha Perera needs a 10-minute gap between bookings.' },
    { name: 'a gap of 10: ending ten minutes before another starts', booking: { time: '12:50' },
      record: gapOf(10), expected: '' },
    { name: 'a gap of 15 and an overlap', booking: { time: '14:30' }, record: gapOf(15),
      expected: 'Asha Perera needs a 15-minute gap between bookings.' },
    { name: 'no gap: an overlap is not this rule\'s', booking: { time: '14:30' }, record: gapOf(0), expected: '' },
    { name: 'a gap: the booking itself edited', booking: { id: 'a', time: '14:30' }, record: gapOf(15), expected: '' },
    { name: 'a gap: a cancelled neighbour is ignored', booking: { time: '15:15', duration: 30 },
      record: gapOf(15), expected: '' },
    { name: 'a gap: another day and another employee are ignored', booking: { time: '09:00', duration: 90 },
      record: gapOf(60), expected: '' },
    { name: 'the break comes before time off', booking: { time: '11:30' }, record: availability({ timeOff: [
      { id: 't', startDate: '2025-06-13', endDate: '2025-06-13', reason: '' }] }),
    expected: 'Asha Perera is on a break 12:00–12:30.' },
    { name: 'a spring-forward day: 01:30 for 120 minutes ends at 03:30 on the clock face',
      booking: { date: '2025-03-30', time: '01:30', duration: 120 },
      record: availability({ days: sundayFrom('03:30') }),
      expected: '' },
    { name: 'a spring-forward day: the gap after 01:30-03:30 is counted from 03:30',
      booking: { date: '2025-03-09', time: '03:40', duration: 30, id: 'late' },
      record: availability({ bufferMinutes: 15, days: sundayFrom('12:00') }),
      others: [appointment({ id: 'early', date: '2025-03-09', time: '01:30', duration: 120 })],
      expected: 'Asha Perera needs a 15-minute gap between bookings.' },
    { name: 'a spring-forward day: 03:45 is 15 minutes after 01:30-03:30',
      booking: { date: '2025-03-30', time: '03:45', duration: 30, id: 'late' },
      record: availability({ bufferMinutes: 15, days: sundayFrom('12:00') }),
      others: [appointment({ id: 'early', date: '2025-03-30', time: '01:30', duration: 120 })], expected: '' },
  ];
  for (const { name, booking, record, others = neighbours, expected } of cases) {
    test(name, () => {
      assert.equal(employeeAvailabilityError(appointment(booking), documentWith(record, others)), expected);
    });
  }

  test('an employee without a name is "This employee"', () => {
    const data = documentWith(availability());
    delete data.staff[1].name;
    assert.equal(employeeAvailabilityError(appointment({ date: '2025-06-15' }), data),
      'This employee is not working on this day.');
  });
});

describe('employeeBookingChanged', () => {
  const previous = { id: 'a', staff: 's1', date: '2025-06-13', time: '10:00', duration: 30, price: 10,
    status: 'Confirmed', notes: '' };
  const cases = [
    { name: 'a new booking', booking: previous, previous: undefined, expected: true },
    { name: 'nothing changed', booking: previous, expected: false },
    { name: 'only price, notes and service', booking: { ...previous, price: 20, notes: 'x', service: 'Other' },
      expected: false },
    { name: 'another date', booking: { ...previous, date: '2025-06-14' }, expected: true },
    { name: 'another time', booking: { ...previous, time: '10:15' }, expected: true },
    { name: 'another employee', booking: { ...previous, staff: 's2' }, expected: true },
    { name: 'another length', booking: { ...previous, duration: 45 }, expected: true },
    { name: 'cancelled', booking: { ...previous, status: 'Cancelled' }, expected: false },
    { name: 'a cancelled booking made Pending', booking: previous, previous: { ...previous, status: 'Cancelled' },
      expected: true },
    { name: 'a no-show made Completed', booking: { ...previous, status: 'Completed' },
      previous: { ...previous, status: 'No-show' }, expected: true },
    { name: 'a no-show made Cancelled', booking: { ...previous, status: 'Cancelled' },
      previous: { ...previous, status: 'No-show' }, expected: false },
  ];
  for (const { name, booking, expected, ...rest } of cases) {
    test(name, () => {
      assert.equal(employeeBookingChanged(booking, 'previous' in rest ? rest.previous : previous), expected);
    });
  }
});
