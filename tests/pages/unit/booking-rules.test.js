'use strict';

// The date rule for new and rescheduled bookings, the calendar views'
// ranges, and the waiting list's fit test and slot search. The page's clock
// stands at Thursday 12 June 2025, 09:00 local time unless a case says
// otherwise.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { loadRules, plain } = require('./rules-page.js');

const TODAY = '2025-06-12';

describe('localBookingDate', () => {
  const { page, localBookingDate } = loadRules({ now: '2025-06-12T23:59' });
  const PageDate = page.Date;
  const cases = [
    { name: 'now', moment: undefined, expected: '2025-06-12' },
    { name: 'a moment just after local midnight', moment: new PageDate(2025, 0, 1, 0, 0), expected: '2025-01-01' },
    { name: 'the last minute of a spring-forward day', moment: new PageDate(2025, 2, 30, 23, 59),
      expected: '2025-03-30' },
    { name: 'a year with fewer than four digits', moment: (() => { const d = new PageDate(2000, 6, 4, 12);
      d.setFullYear(987); return d; })(), expected: '0987-07-04' },
  ];
  for (const { name, moment, expected } of cases) {
    test(name, () => assert.equal(moment ? localBookingDate(moment) : localBookingDate(), expected));
  }
});

describe('bookingDateError', () => {
  const { bookingDateError } = loadRules();
  const PAST = 'Choose today or a future date. New and rescheduled bookings cannot be in the past.';
  const yesterday = { id: 'a', staff: 's1', date: '2025-06-11', time: '10:00', duration: 30, price: 10,
    status: 'Confirmed' };
  const cases = [
    { name: 'a new booking dated yesterday', booking: yesterday, previous: undefined, expected: PAST },
    { name: 'a new booking dated today at an hour already past', booking: { ...yesterday, date: TODAY, time: '06:00' },
      previous: undefined, expected: '' },
    { name: 'a new booking dated tomorrow', booking: { ...yesterday, date: '2025-06-13' }, previous: undefined,
      expected: '' },
    { name: 'yesterday\'s booking with only a new price', booking: { ...yesterday, price: 20 }, previous: yesterday,
      expected: '' },
    { name: 'yesterday\'s booking moved by an hour', booking: { ...yesterday, time: '11:00' }, previous: yesterday,
      expected: PAST },
    { name: 'yesterday\'s booking given to another employee', booking: { ...yesterday, staff: 's2' },
      previous: yesterday, expected: PAST },
    { name: 'yesterday\'s booking moved to today', booking: { ...yesterday, date: TODAY }, previous: yesterday,
      expected: '' },
    { name: 'yesterday\'s booking completed', booking: { ...yesterday, status: 'Completed' }, previous: yesterday,
      expected: '' },
    { name: 'yesterday\'s cancelled booking reactivated', booking: yesterday,
      previous: { ...yesterday, status: 'Cancelled' }, expected: PAST },
    { name: 'yesterday\'s no-show made Cancelled', booking: { ...yesterday, status: 'Cancelled' },
      previous: { ...yesterday, status: 'No-show' }, expected: '' },
    { name: 'a booking without a date counts as dated before every day', booking: { ...yesterday, date: undefined },
      previous: undefined, expected: PAST },
  ];
  for (const { name, booking, previous, expected } of cases) {
    test(name, () => assert.equal(bookingDateError(booking, previous, TODAY), expected));
  }

  test('the current day defaults to the local date of now', () => {
    const late = loadRules({ now: '2025-06-13T00:05' });
    assert.equal(late.bookingDateError({ ...yesterday, date: TODAY }, undefined), PAST);
    assert.equal(bookingDateError({ ...yesterday, date: TODAY }, undefined), '');
  });
});

describe('dateInFieldYears', () => {
  const { dateInFieldYears } = loadRules();
  // [what, date, the date a field can hold].
  const cases = [
    ['a date within the years', '2025-06-12', '2025-06-12'],
    ['the first day', '0001-01-01', '0001-01-01'],
    ['the last day', '9999-12-31', '9999-12-31'],
    ['a day of the year 0', '0000-12-31', '0001-01-01'],
    ['a day of the year 10000, whose text sorts first', '10000-01-01', '9999-12-31'],
  ];
  for (const [what, date, held] of cases) test(what, () => assert.equal(dateInFieldYears(date), held));
});

describe('calendarBounds', () => {
  const { page, calendarBounds } = loadRules();
  const cases = [
    { name: 'a Wednesday\'s week runs Monday to Sunday', anchor: '2025-06-11', view: 'week',
      expected: ['2025-06-09', '2025-06-15'] },
    { name: 'a Sunday\'s week starts on the Monday six days before', anchor: '2025-06-15', view: 'week',
      expected: ['2025-06-09', '2025-06-15'] },
    { name: 'a Monday\'s week starts on it', anchor: '2025-06-09', view: 'week',
      expected: ['2025-06-09', '2025-06-15'] },
    { name: 'a week across the turn of a year', anchor: '2025-01-01', view: 'week',
      expected: ['2024-12-30', '2025-01-05'] },
    { name: 'the week in which London puts its clocks forward', anchor: '2025-03-30', view: 'week',
      expected: ['2025-03-24', '2025-03-30'] },
    { name: 'the week in which New York puts its clocks back', anchor: '2025-11-02', view: 'week',
      expected: ['2025-10-27', '2025-11-02'] },
    { name: 'February of a leap year', anchor: '2028-02-10', view: 'month', expected: ['2028-02-01', '2028-02-29'] },
    { name: 'February of another year', anchor: '2025-02-28', view: 'month', expected: ['2025-02-01', '2025-02-28'] },
    { name: 'a month of 31 days', anchor: '2025-10-31', view: 'month', expected: ['2025-10-01', '2025-10-31'] },
    { name: 'a year', anchor: '2025-06-12', view: 'year', expected: ['2025-01-01', '2025-12-31'] },
    { name: 'a day', anchor: '2025-06-12', view: 'day', expected: ['2025-06-12', '2025-06-12'] },
    { name: 'a view of another name is a day', anchor: '2025-06-12', view: 'agenda',
      expected: ['2025-06-12', '2025-06-12'] },
    { name: 'an anchor given as a moment', anchor: new page.Date(2025, 5, 11, 23, 30), view: 'week',
      expected: ['2025-06-09', '2025-06-15'] },
    // The years 0 to 99 read as themselves, never as 1900 to 1999.
    { name: 'December of the year 2', anchor: '0002-12-15', view: 'month', expected: ['0002-12-01', '0002-12-31'] },
    { name: 'a Sunday\'s week in the year 2', anchor: '0002-12-15', view: 'week',
      expected: ['0002-12-09', '0002-12-15'] },
    { name: 'the year 99', anchor: '0099-06-12', view: 'year', expected: ['0099-01-01', '0099-12-31'] },
    // The last week of the year 9999 ends with it; no later date can be shown.
    { name: 'the last week of the year 9999', anchor: '9999-12-31', view: 'week',
      expected: ['9999-12-27', '9999-12-31'] },
    { name: 'an anchor that is not a date gives a range of itself', anchor: '2025-02-30', view: 'month',
      expected: ['2025-02-30', '2025-02-30'] },
  ];
  for (const { name, anchor, view, expected } of cases) {
    test(name, () => assert.deepEqual(plain(calendarBounds(anchor, view)), expected));
  }
});

// Monday to Saturday 09:00 to 18:00, Sunday closed.
function shopWeek(changes = {}) {
  return Array.from({ length: 7 }, (_, day) => ({ closed: day === 0, open: '09:00', close: '18:00', ...changes[day] }));
}

function ownDays(open, close, { sundayClosed = true } = {}) {
  return Array.from({ length: 7 }, (_, day) =>
    ({ closed: sundayClosed && day === 0, open, close, breakStart: '', breakEnd: '' }));
}

function appointment(changes) {
  return { id: `a-${changes.staff}-${changes.date}-${changes.time}`, client: 'Booked', service: 'Haircut',
    duration: 60, price: 0, deposit: 0, status: 'Confirmed', ...changes };
}

function entryFor(changes = {}) {
  return { id: 'w1', clientId: 'c1', client: 'Nimali Silva', contact: '', service: 'Haircut', staff: '',
    duration: 30, price: 2500, earliestDate: TODAY, notes: '', createdAt: '2025-06-10T08:00:00.000Z', ...changes };
}

describe('waitingFits', () => {
  const { waitingFits } = loadRules({ now: `${TODAY}T11:00` });
  const staff = [{ id: 's1', name: 'Asha' },
    { id: 's2', name: 'Ravi', availability: { useBusinessHours: false, days: ownDays('12:00', '20:00'),
      bufferMinutes: 15, timeOff: [] } }];
  const settings = { enforceHours: true, hours: shopWeek() };
  const freed = { date: '2025-06-13', time: '10:00', staff: 's1', duration: 30 };
  const appointments = [
    appointment({ id: 'freed', staff: 's1', date: '2025-06-13', time: '10:00', duration: 30, status: 'Cancelled' }),
    appointment({ staff: 's1', date: '2025-06-13', time: '10:30', duration: 30 }),
    appointment({ staff: 's2', date: '2025-06-13', time: '13:00', duration: 60 }),
  ];
  const cases = [
    { name: 'a 30-minute entry in a freed 30-minute slot', entry: {}, slot: {}, expected: true },
    { name: 'a 45-minute entry does not fit a 30-minute slot', entry: { duration: 45 }, slot: {}, expected: false },
    { name: 'a slot whose length is unknown fits nothing', entry: {}, slot: { duration: undefined }, expected: false },
    { name: 'an entry preferring the slot\'s employee', entry: { staff: 's1' }, slot: {}, expected: true },
    { name: 'an entry preferring another employee', entry: { staff: 's2' }, slot: {}, expected: false },
    { name: 'an entry available only from a later day', entry: { earliestDate: '2025-06-14' }, slot: {},
      expected: false },
    { name: 'a slot before the given day', entry: {}, slot: {}, day: '2025-06-14', expected: false },
    { name: 'a slot today that has already started', entry: {}, slot: { date: TODAY, time: '10:45' },
      day: TODAY, expected: false },
    { name: 'a slot today that is still to come', entry: {}, slot: { date: TODAY, time: '11:00' }, expected: true },
    { name: 'a slot that runs into another booking', entry: { duration: 45 }, slot: { duration: 60 },
      expected: false },
    { name: 'a slot outside the enforced shop hours', entry: {}, slot: { time: '17:45' }, expected: false },
    { name: 'a slot on the shop\'s closed day', entry: {}, slot: { date: '2025-06-15' }, expected: false },
    { name: 'with the employees, their hours count', entry: {}, slot: { staff: 's2', time: '10:00' }, staff,
      expected: false },
    { name: 'without the employees, their hours are not looked at', entry: {}, slot: { staff: 's2', time: '10:00' },
      expected: true },
    { name: 'with the employees, their gap counts', entry: {}, slot: { staff: 's2', time: '14:05' }, staff,
      expected: false },
    { name: 'with the employees, a slot after the gap', entry: {}, slot: { staff: 's2', time: '14:15' }, staff,
      expected: true },
    { name: 'a slot whose time is not HH:MM', entry: {}, slot: { time: '9:00' }, expected: false },
  ];
  for (const { name, entry, slot, day, staff: employees, expected } of cases) {
    test(name, () => {
      const fits = waitingFits(entryFor(entry), { ...freed, ...slot }, appointments, settings, day ?? TODAY,
        employees);
      assert.equal(fits, expected);
    });
  }

  test('the day is the caller\'s: the page\'s own today has no say', () => {
    const later = loadRules({ now: `${TODAY}T08:00`, globals: { today: '2025-06-14' } });
    assert.equal(later.waitingFits(entryFor(), freed, appointments, settings, TODAY), true);
    assert.equal(later.waitingFits(entryFor(), freed, appointments, settings, '2025-06-14'), false);
  });
});

describe('availableWaitingSlots', () => {
  const owner = { id: 's1', name: 'Asha' };
  const second = { id: 's2', name: 'Ravi' };
  const early = { id: 's3', name: 'Mira', availability: { useBusinessHours: false,
    days: ownDays('07:00', '20:00'), bufferMinutes: 0, timeOff: [] } };
  const document = (changes = {}) => ({
    settings: { enforceHours: false, hours: shopWeek() }, staff: [owner, second], appointments: [], ...changes,
  });
  const at = (date, ...times) => times.map((time) => `${date} ${time}`);
  const shown = (slots) => plain(slots).map(({ date, time, staff }) => `${date} ${time} ${staff}`);
  const cases = [
    { name: 'without enforced hours or schedules: quarter hours from 09:00',
      entry: {}, data: document(), expected: at(TODAY, '09:00 s1', '09:15 s1', '09:30 s1', '09:45 s1',
        '10:00 s1', '10:15 s1') },
    { name: 'a 60-minute entry\'s last start is 17:00', entry: { duration: 60 }, data: document(),
      from: '2025-06-14', limit: 40,
      expected: [...at('2025-06-14', ...Array.from({ length: 33 }, (_, n) =>
        `${String(9 + Math.floor(n / 4)).padStart(2, '0')}:${String((n % 4) * 15).padStart(2, '0')} s1`)),
      ...at('2025-06-15', '09:00 s1', '09:15 s1', '09:30 s1', '09:45 s1', '10:00 s1', '10:15 s1', '10:30 s1')] },
    { name: 'starts already past today are skipped', now: `${TODAY}T11:20`, entry: {}, data: document(),
      expected: at(TODAY, '11:30 s1', '11:45 s1', '12:00 s1', '12:15 s1', '12:30 s1', '12:45 s1') },
    { name: 'a start at the current minute is not past', now: `${TODAY}T11:30`, entry: {}, data: document(),
      limit: 1, expected: at(TODAY, '11:30 s1') },
    { name: 'the first day is the entry\'s earliest date when later than the given one',
      entry: { earliestDate: '2025-06-16' }, data: document(), from: '2025-06-13', limit: 1,
      expected: at('2025-06-16', '09:00 s1') },
    { name: 'the first day is the given one when later than the earliest date', entry: {}, data: document(),
      from: '2025-06-20', limit: 1, expected: at('2025-06-20', '09:00 s1') },
    { name: 'never before today', entry: { earliestDate: '2025-06-01' }, data: document(), from: '2025-06-02',
      limit: 1, expected: at(TODAY, '09:00 s1') },
    { name: 'a given day that is not a date is left out', entry: {}, data: document(), from: 'soon', limit: 1,
      expected: at(TODAY, '09:00 s1') },
    { name: 'a start taken by the first employee goes to the second, once', entry: { duration: 60 },
      data: document({ appointments: [appointment({ staff: 's1', date: TODAY, time: '09:00' })] }), limit: 2,
      expected: at(TODAY, '09:00 s2', '09:15 s2') },
    { name: 'bookings of another employee or on another day leave a start free', entry: { staff: 's2' },
      data: document({ appointments: [appointment({ staff: 's1', date: TODAY, time: '09:00' }),
        appointment({ staff: 's2', date: '2025-06-13', time: '09:00' })] }), limit: 1,
      expected: at(TODAY, '09:00 s2') },
    { name: 'cancelled and no-show bookings leave the time free', entry: {},
      data: document({ appointments: [
        appointment({ staff: 's1', date: TODAY, time: '09:00', status: 'Cancelled' }),
        appointment({ staff: 's1', date: TODAY, time: '09:00', id: 'x', status: 'No-show' })] }), limit: 1,
      expected: at(TODAY, '09:00 s1') },
    { name: 'only the preferred employee is searched', entry: { staff: 's2', duration: 60 },
      data: document({ appointments: [appointment({ staff: 's2', date: TODAY, time: '09:00', duration: 120 })] }),
      limit: 2, expected: at(TODAY, '11:00 s2', '11:15 s2') },
    { name: 'a preferred employee who no longer exists has no slots', entry: { staff: 's9' }, data: document(),
      expected: [] },
    { name: 'with shop hours enforced, a closed Sunday is skipped and the shop\'s day is the window',
      entry: { duration: 60 }, data: document({ settings: { enforceHours: true,
        hours: shopWeek({ 6: { open: '10:00', close: '12:00' } }) } }), from: '2025-06-14',
      expected: [...at('2025-06-14', '10:00 s1', '10:15 s1', '10:30 s1', '10:45 s1', '11:00 s1'),
        ...at('2025-06-16', '09:00 s1')] },
    { name: 'an employee working 07:00 to 20:00 widens the window without enforced hours',
      now: `${TODAY}T06:00`, entry: { staff: 's3', duration: 60 }, data: document({ staff: [owner, early],
        appointments: [appointment({ staff: 's3', date: TODAY, time: '07:15', duration: 720 })] }),
      expected: at('2025-06-13', '07:00 s3', '07:15 s3', '07:30 s3', '07:45 s3', '08:00 s3', '08:15 s3') },
    { name: 'the widened window holds for every candidate: one without a schedule takes 07:00',
      now: `${TODAY}T06:00`, entry: { duration: 60 }, data: document({ staff: [owner, early] }), limit: 3,
      expected: at(TODAY, '07:00 s1', '07:15 s1', '07:30 s1') },
    { name: 'an employee whose schedule follows the shop\'s hours works its days', entry: { staff: 's4' },
      data: document({ staff: [{ id: 's4', name: 'Lee', availability: { useBusinessHours: true, days: ownDays('06:00',
        '22:00'), bufferMinutes: 0, timeOff: [] } }], settings: { enforceHours: false,
        hours: shopWeek({ 4: { closed: true } }) } }), limit: 1, expected: at('2025-06-13', '09:00 s4') },
    { name: 'the employee\'s gap and break are respected', entry: { staff: 's5', duration: 30 },
      data: document({ staff: [{ id: 's5', name: 'Kim', availability: { useBusinessHours: false,
        days: ownDays('09:00', '18:00').map((day) => ({ ...day, breakStart: '10:00', breakEnd: '11:00' })),
        bufferMinutes: 15, timeOff: [] } }],
      appointments: [appointment({ staff: 's5', date: TODAY, time: '09:00', duration: 30 })] }),
      expected: at(TODAY, '11:00 s5', '11:15 s5', '11:30 s5', '11:45 s5', '12:00 s5', '12:15 s5') },
    { name: 'days off are passed over', entry: { staff: 's5', duration: 30 },
      data: document({ staff: [{ id: 's5', name: 'Kim', availability: { useBusinessHours: false,
        days: ownDays('09:00', '10:00'), bufferMinutes: 0,
        timeOff: [{ id: 't', startDate: TODAY, endDate: '2025-06-13', reason: '' }] } }] }),
      expected: at('2025-06-14', '09:00 s5', '09:15 s5', '09:30 s5'), limit: 3 },
    { name: 'nothing within 60 days', entry: { staff: 's5', duration: 30 },
      data: document({ staff: [{ id: 's5', name: 'Kim', availability: { useBusinessHours: false,
        days: ownDays('09:00', '10:00'), bufferMinutes: 0,
        timeOff: [{ id: 't', startDate: TODAY, endDate: '2025-08-10', reason: '' }] } }] }), expected: [] },
    { name: 'the 60th day is searched', entry: { staff: 's5', duration: 30 },
      data: document({ staff: [{ id: 's5', name: 'Kim', availability: { useBusinessHours: false,
        days: ownDays('09:00', '10:00', { sundayClosed: false }), bufferMinutes: 0,
        timeOff: [{ id: 't', startDate: TODAY, endDate: '2025-08-09', reason: '' }] } }] }), limit: 1,
      expected: at('2025-08-10', '09:00 s5') },
    { name: 'a spring-forward Sunday offers the times the clocks skip, as minutes of that day',
      now: '2025-03-08T12:00', entry: { staff: 's6', duration: 60, earliestDate: '2025-03-09' },
      data: document({ staff: [{ id: 's6', name: 'Noor', availability: { useBusinessHours: false,
        days: ownDays('01:00', '04:00', { sundayClosed: false }), bufferMinutes: 0, timeOff: [] } }],
      appointments: [appointment({ staff: 's6', date: '2025-03-09', time: '01:00', duration: 90 })] }),
      expected: [...at('2025-03-09', '02:30 s6', '02:45 s6', '03:00 s6'),
        ...at('2025-03-10', '01:00 s6', '01:15 s6', '01:30 s6')] },
  ];
  for (const { name, now, entry, data, from, limit, expected } of cases) {
    test(name, () => {
      const { availableWaitingSlots } = loadRules(now ? { now } : {});
      const slots = limit === undefined ? availableWaitingSlots(entryFor(entry), data, from)
        : availableWaitingSlots(entryFor(entry), data, from, limit);
      assert.deepEqual(shown(slots), expected);
    });
  }

  test('six slots at most by default', () => {
    const { availableWaitingSlots } = loadRules();
    assert.equal(availableWaitingSlots(entryFor(), document(), TODAY).length, 6);
  });
});
