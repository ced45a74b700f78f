// The page's booking rules and the core's save agree: one table of saves,
// each judged by the page's rules (in node, with the page scripts loaded as
// the page loads them) and sent to save_bookings on the headless host over a
// stored document, with both clocks at the same local moment. Both must
// accept it, or both refuse it, each with its own text: the page words a
// closed day, hours and breaks its own way.
//
// The rules judged here are the ones the core repeats: the date rule, and
// the employee's working hours, breaks, time off and gap between bookings.
// Both sides run in the host's zone, which puts its clocks forward on
// 30 March 2025 and 29 March 2026 and back on 26 October 2025.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { after, before, describe, test } from 'node:test';

import { HOST_TIME_ZONE, startHost } from './support/host.mjs';

process.env.TZ = HOST_TIME_ZONE;
const require = createRequire(import.meta.url);
const { loadRules } = require('./unit/rules-page.js');

const TODAY = '2025-03-20';
const STORED_AT = '2025-03-01T08:00:00';
const SAVED_AT = `${TODAY}T09:00:00`;
const OWNER = {
  email: 'owner@rules.example',
  password: 'rules owner password',
  details: { ownerName: 'Ada Lumen', business: 'Studio Lumen', category: 'Salon', phone: '0771234567' },
};

const PAGE_PAST = 'Choose today or a future date. New and rescheduled bookings cannot be in the past.';
const CORE_PAST = 'New and rescheduled bookings must be today or a future date.';
const ASHA_OUTSIDE = 'Asha Perera is not available during these working hours.';
const NOOR_OUTSIDE = 'Noor Hassan is not available during these working hours.';

const week = (day) => Array.from({ length: 7 }, (_, weekday) => day(weekday));

// Asha: Monday to Saturday 09:00 to 17:00, a break 12:00 to 12:30, a gap of
// 15 minutes, a day off on Thursday 27 March and 14:00 to 15:00 off the day after.
const asha = {
  id: 's2', name: 'Asha Perera', role: 'Employee',
  availability: {
    useBusinessHours: false,
    days: week((weekday) => ({ closed: weekday === 0, open: '09:00', close: '17:00', breakStart: '12:00',
      breakEnd: '12:30' })),
    bufferMinutes: 15,
    timeOff: [
      { id: 't1', startDate: '2025-03-27', endDate: '2025-03-27', reason: 'Leave' },
      { id: 't2', startDate: '2025-03-28', endDate: '2025-03-28', startTime: '14:00', endTime: '15:00',
        reason: 'Training' },
    ],
  },
};
// Noor works nights, 00:00 to 04:00 every day, with a gap of 15 minutes.
const noor = {
  id: 's3', name: 'Noor Hassan', role: 'Employee',
  availability: {
    useBusinessHours: false,
    days: week(() => ({ closed: false, open: '00:00', close: '04:00', breakStart: '', breakEnd: '' })),
    bufferMinutes: 15,
    timeOff: [],
  },
};
// Lee follows the shop's hours; the break in Lee's own days does not count.
const lee = {
  id: 's4', name: 'Lee Fernando', role: 'Employee',
  availability: {
    useBusinessHours: true,
    days: week(() => ({ closed: false, open: '09:00', close: '17:00', breakStart: '12:00', breakEnd: '13:00' })),
    bufferMinutes: 0,
    timeOff: [],
  },
};

function appointment(id, staff, date, time, duration = 30, status = 'Confirmed', extra = {}) {
  return {
    id, client: 'Nimali Silva', phone: '0771234567', email: '', nic: '', gender: '', addressLine1: '',
    addressLine2: '', city: '', postalCode: '', contact: '0771234567', service: 'Haircut', staff, date, time,
    duration, price: 2500, deposit: 0, status, clientId: 'c1', ...extra,
  };
}

const STORED_APPOINTMENTS = [
  appointment('past', 's1', '2025-03-19', '10:00'),
  appointment('past-cancelled', 's1', '2025-03-18', '10:00', 30, 'Cancelled'),
  appointment('past-no-show', 's1', '2025-03-17', '11:00', 30, 'No-show'),
  appointment('asha-friday', 's2', '2025-03-21', '10:00', 60),
  appointment('asha-cancelled', 's2', '2025-03-21', '14:00', 60, 'Cancelled'),
  // 01:30 for 120 minutes on the spring-forward day: until 03:30 on the
  // clock face, although only an hour of real time passes before 03:30.
  appointment('noor-spring', 's3', '2025-03-30', '01:30', 120),
  // 03:30 on the day the clocks go back from 03:00 to 02:00.
  appointment('noor-autumn', 's3', '2025-10-26', '03:30', 30),
];

function storedDocument() {
  return structuredClone({
    settings: {
      business: 'Studio Lumen', currency: 'EUR', bookingStatus: 'Confirmed', enforceHours: false,
      hours: week((weekday) => ({ closed: weekday === 0, open: '09:00', close: '18:00' })),
    },
    staff: [{ id: 's1', name: 'Workspace owner', role: 'Owner' }, asha, noor, lee],
    services: [{ id: 'v1', name: 'Haircut', duration: 30, price: 2500 }],
    clients: [{ id: 'c1', name: 'Nimali Silva', contact: '0771234567', phone: '0771234567', email: '', nic: '',
      gender: '', addressLine1: '', addressLine2: '', city: '', postalCode: '', regular: false }],
    appointments: STORED_APPOINTMENTS,
    roles: ['Owner', 'Manager', 'Employee'],
    roleColors: {},
    waitlist: [],
  });
}

// A stored appointment with some of its fields changed.
const edited = (id, changes) => ({ ...STORED_APPOINTMENTS.find((stored) => stored.id === id), ...changes });

// Each save: the appointment it adds or changes, and each side's answer
// ('' and null: accepted).
const CASES = [
  { rule: 'date', name: 'a new booking dated yesterday', booking: appointment('n', 's1', '2025-03-19', '12:00'),
    page: PAGE_PAST, core: CORE_PAST },
  { rule: 'date', name: 'a new booking today at an hour already past', booking: appointment('n', 's1', TODAY, '07:00'),
    page: '', core: null },
  { rule: 'date', name: 'yesterday\'s booking with a new price and notes',
    booking: edited('past', { price: 3000, notes: 'Paid by card' }), page: '', core: null },
  { rule: 'date', name: 'yesterday\'s booking moved by an hour', booking: edited('past', { time: '11:00' }),
    page: PAGE_PAST, core: CORE_PAST },
  { rule: 'date', name: 'yesterday\'s booking moved to today', booking: edited('past', { date: TODAY }),
    page: '', core: null },
  { rule: 'date', name: 'a cancelled booking of two days ago reactivated',
    booking: edited('past-cancelled', { status: 'Confirmed' }), page: PAGE_PAST, core: CORE_PAST },
  { rule: 'date', name: 'a no-show of three days ago made Cancelled',
    booking: edited('past-no-show', { status: 'Cancelled' }), page: '', core: null },
  { rule: 'hours', name: 'running past the end of the working day',
    booking: appointment('n', 's2', '2025-03-21', '16:30', 60),
    page: 'Asha Perera is available 09:00–17:00. The full appointment must fit.', core: ASHA_OUTSIDE },
  { rule: 'hours', name: 'ending as the working day ends', booking: appointment('n', 's2', '2025-03-21', '16:00', 60),
    page: '', core: null },
  { rule: 'hours', name: 'starting before the working day', booking: appointment('n', 's2', '2025-03-21', '08:45'),
    page: 'Asha Perera is available 09:00–17:00. The full appointment must fit.', core: ASHA_OUTSIDE },
  { rule: 'hours', name: 'on the employee\'s day off in the week',
    booking: appointment('n', 's2', '2025-03-23', '10:00'), page: 'Asha Perera is not working on this day.',
    core: ASHA_OUTSIDE },
  { rule: 'hours', name: 'the shop\'s hours for an employee who follows them',
    booking: appointment('n', 's4', '2025-03-22', '17:30', 60),
    page: 'Lee Fernando is available 09:00–18:00. The full appointment must fit.',
    core: 'Lee Fernando is not available during these working hours.' },
  { rule: 'break', name: 'the own days\' break does not count when the shop\'s hours are followed',
    booking: appointment('n', 's4', '2025-03-22', '12:00', 60), page: '', core: null },
  { rule: 'break', name: 'running into the break', booking: appointment('n', 's2', '2025-03-21', '11:30', 45),
    page: 'Asha Perera is on a break 12:00–12:30.', core: 'Asha Perera is on a break during this appointment.' },
  { rule: 'break', name: 'ending as the break starts', booking: appointment('n', 's2', '2025-03-21', '11:30', 30),
    page: '', core: null },
  { rule: 'time off', name: 'a whole day off', booking: appointment('n', 's2', '2025-03-27', '10:00'),
    page: 'Asha Perera has time off during this appointment.',
    core: 'Asha Perera has time off during this appointment.' },
  { rule: 'time off', name: 'ending as the time off starts', booking: appointment('n', 's2', '2025-03-28', '13:00', 60),
    page: '', core: null },
  { rule: 'time off', name: 'inside part of a day off', booking: appointment('n', 's2', '2025-03-28', '14:30'),
    page: 'Asha Perera has time off during this appointment.',
    core: 'Asha Perera has time off during this appointment.' },
  { rule: 'gap', name: 'five minutes after another booking ends',
    booking: appointment('n', 's2', '2025-03-21', '11:05'),
    page: 'Asha Perera needs a 15-minute gap between bookings.',
    core: 'Asha Perera needs a 15-minute gap between bookings.' },
  { rule: 'gap', name: 'fifteen minutes after another booking ends',
    booking: appointment('n', 's2', '2025-03-21', '11:15'), page: '', core: null },
  { rule: 'gap', name: 'ending five minutes before another booking starts',
    booking: appointment('n', 's2', '2025-03-21', '09:00', 55),
    page: 'Asha Perera needs a 15-minute gap between bookings.',
    core: 'Asha Perera needs a 15-minute gap between bookings.' },
  { rule: 'gap', name: 'at the time of a cancelled booking', booking: appointment('n', 's2', '2025-03-21', '14:00', 60),
    page: '', core: null },
  { rule: 'gap', name: 'a booking moved by a quarter hour is not kept apart from itself',
    booking: edited('asha-friday', { time: '10:15' }), page: '', core: null },
  { rule: 'clock change', name: 'spring forward: 15 minutes after 01:30–03:30 on the clock face',
    booking: appointment('n', 's3', '2025-03-30', '03:45', 15), page: '', core: null },
  { rule: 'clock change', name: 'spring forward: 10 minutes after 01:30–03:30 on the clock face',
    booking: appointment('n', 's3', '2025-03-30', '03:40', 20),
    page: 'Noor Hassan needs a 15-minute gap between bookings.',
    core: 'Noor Hassan needs a 15-minute gap between bookings.' },
  { rule: 'clock change', name: 'spring forward: 01:30 for 150 minutes ends as the night shift ends at 04:00',
    booking: appointment('n', 's3', '2026-03-29', '01:30', 150), page: '', core: null },
  { rule: 'clock change', name: 'spring forward: 01:30 for 165 minutes runs past 04:00',
    booking: appointment('n', 's3', '2026-03-29', '01:30', 165),
    page: 'Noor Hassan is available 00:00–04:00. The full appointment must fit.', core: NOOR_OUTSIDE },
  { rule: 'clock change', name: 'fall back: 01:30 for 105 minutes leaves 15 minutes before 03:30',
    booking: appointment('n', 's3', '2025-10-26', '01:30', 105), page: '', core: null },
  { rule: 'clock change', name: 'fall back: 01:30 for 110 minutes leaves 10 minutes before 03:30',
    booking: appointment('n', 's3', '2025-10-26', '01:30', 110),
    page: 'Noor Hassan needs a 15-minute gap between bookings.',
    core: 'Noor Hassan needs a 15-minute gap between bookings.' },
];

// The document of a save: the stored one with the case's appointment added,
// or put in place of the stored appointment of its id.
function savedDocument(booking) {
  const document = storedDocument();
  const at = document.appointments.findIndex((stored) => stored.id === booking.id);
  if (at < 0) document.appointments.push(structuredClone(booking));
  else document.appointments[at] = structuredClone(booking);
  return document;
}

// The page's answer, in the order the appointment editor asks.
function pageAnswer(rules, booking, document) {
  const previous = STORED_APPOINTMENTS.find((stored) => stored.id === booking.id);
  return rules.bookingDateError(booking, previous, TODAY)
    || (rules.employeeBookingChanged(booking, previous) ? rules.employeeAvailabilityError(booking, document) : '');
}

async function invoke(host, cmd, args) {
  const answer = await host.invoke('main', cmd, args);
  assert.equal(answer.ok, true, `${cmd}: ${answer.error}`);
  return answer.value;
}

// The core's answer to the save over the stored document: null or its text.
async function coreAnswer(host, document) {
  await host.setClock({ now: STORED_AT });
  await invoke(host, 'save_bookings', { data: storedDocument() });
  await host.setClock({ now: SAVED_AT });
  const answer = await host.invoke('main', 'save_bookings', { data: document });
  return answer.ok ? null : answer.error;
}

describe('the page and the core judge a save alike', () => {
  let host;
  const rules = loadRules({ now: `${TODAY}T09:00` });

  before(async () => {
    host = await startHost();
    await invoke(host, 'auth_register', OWNER);
    await invoke(host, 'auth_login', { email: OWNER.email, password: OWNER.password });
  });
  after(async () => { await host?.stop(); });

  test('the zone of both sides changes its clocks on the days of the table', () => {
    for (const [year, month, day] of [[2025, 2, 30], [2026, 2, 29], [2025, 9, 26]]) {
      assert.notEqual(new Date(year, month, day, 0, 30).getTimezoneOffset(),
        new Date(year, month, day, 12).getTimezoneOffset());
    }
  });

  for (const { rule, name, booking, page, core } of CASES) {
    test(`${rule}: ${name}`, async () => {
      const document = savedDocument(booking);
      const pageText = pageAnswer(rules, booking, document);
      const coreText = await coreAnswer(host, document);
      assert.equal(pageText === '', coreText === null,
        `page: ${pageText || 'accepted'}; core: ${coreText ?? 'accepted'}`);
      assert.deepEqual({ page: pageText, core: coreText }, { page, core });
    });
  }
});
