'use strict';

// The Overview's arithmetic, run as the page runs it: the clock's hour hand,
// the chart's week (Monday first, a Sunday closing the week before it), the
// chart's scale and points, and the month's and year's bookings and earnings
// (a Completed booking counts as earned only once it has ended).

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { createPage, pageText, pageValue, runScripts, shellDocument } = require('./page-context.js');

function loadOverview() {
  const page = runScripts(createPage({ document: shellDocument(), interfaceLanguage: 'en' }),
    'preferences.js', 'icons.js', 'overview.js', 'typed-date-fields.js', 'typed-marks.js', 'busy-controls.js', 'keyed-redraw.js', 'app.js');
  return {
    value: (expression) => pageValue(page, expression),
    text: (expression) => pageText(page, expression),
    setDocument: (appointments) => { page.db = { settings: { currency: 'EUR' }, appointments, clients: [], staff: [] }; },
  };
}

const overview = loadOverview();
const clockHourAngle = overview.value('clockHourAngle');
const summarizeActivityDays = overview.value('summarizeActivityDays');
const summarizeBookingPeriod = overview.value('summarizeBookingPeriod');
const bookingActivity = () => overview.text('bookingActivity()');

const at = (text) => {
  const [date, time = '12:00'] = text.split(' ');
  const [year, month, day] = date.split('-').map(Number);
  const [hours, minutes] = time.split(':').map(Number);
  return new Date(year, month - 1, day, hours, minutes);
};

describe('the clock', () => {
  test('the hour hand turns 30 degrees an hour and half a degree a minute, from twelve', () => {
    for (const [time, angle] of [
      ['00:00', 0], ['12:00', 0], ['03:00', 90], ['09:00', 270], ['12:30', 15], ['15:45', 112.5],
      ['23:59', 359.5],
    ]) {
      assert.equal(clockHourAngle(at(`2025-06-12 ${time}`)), angle, time);
    }
  });
});

describe('the chart week', () => {
  test('runs Monday to Sunday around the anchor, each day at noon, a week back for -1', () => {
    for (const [anchor, week, first, last] of [
      ['2025-06-12', 0, '2025-06-09', '2025-06-15'],
      ['2025-06-09', 0, '2025-06-09', '2025-06-15'],
      // A Sunday belongs to the week that began six days before it.
      ['2025-06-15', 0, '2025-06-09', '2025-06-15'],
      ['2025-06-15', -1, '2025-06-02', '2025-06-08'],
      ['2026-01-01', 0, '2025-12-29', '2026-01-04'],
      ['2025-03-30', 0, '2025-03-24', '2025-03-30'],
      ['2025-10-26', -1, '2025-10-13', '2025-10-19'],
    ]) {
      const days = summarizeActivityDays([], at(`${anchor} 23:30`), week);
      const keys = days.map((day) => day.key);
      assert.equal(keys.length, 7);
      assert.deepEqual([keys[0], keys[6]], [first, last], `${anchor} week ${week}`);
      assert.equal(new Set(keys).size, 7);
      assert.ok(days.every((day) => day.date.getHours() === 12 && day.date.getMinutes() === 0));
      assert.equal(days[0].date.getDay(), 1);
    }
  });

  test('counts each booking of the week by its status and ignores any other', () => {
    const days = summarizeActivityDays([
      { date: '2025-06-09', status: 'Confirmed' },
      { date: '2025-06-09', status: 'Confirmed' },
      { date: '2025-06-09', status: 'No-show' },
      { date: '2025-06-15', status: 'Cancelled' },
      { date: '2025-06-15', status: 'Waiting' },
      { date: '2025-06-16', status: 'Confirmed' },
      { date: '2025-06-08', status: 'Pending' },
      { date: 20250610, status: 'Pending' },
    ], at('2025-06-12'), 0);
    const zero = { Confirmed: 0, Pending: 0, Completed: 0, Cancelled: 0, 'No-show': 0 };
    assert.deepEqual({ ...days[0].counts }, { ...zero, Confirmed: 2, 'No-show': 1 });
    assert.deepEqual({ ...days[6].counts }, { ...zero, Cancelled: 1 });
    for (const day of days.slice(1, 6)) assert.deepEqual({ ...day.counts }, zero, day.key);
  });
});

describe('the chart', () => {
  const week = () => summarizeActivityDays([], new Date(), 0).map((day) => day.key);

  // `busiest` bookings of `status` on Wednesday, one Confirmed on Monday.
  function drawn({ status = 'Confirmed', busiest, visible = ['Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show'] }) {
    const [monday, , wednesday] = week();
    overview.setDocument([
      { date: monday, status: 'Confirmed' },
      ...Array.from({ length: busiest }, () => ({ date: wednesday, status })),
    ]);
    overview.value(`activityVisibleStatuses = new Set(${JSON.stringify(visible)})`);
    const markup = bookingActivity();
    const series = (name) => {
      const group = new RegExp(`<g class="activity-series" data-activity-series="${name}"[^>]*>([\\s\\S]*?)</g>`).exec(markup);
      return group && [...group[1].matchAll(/<circle class="activity-point" cx="([\d.]+)" cy="([\d.]+)"/g)]
        .map(([, x, y]) => [Number(x), Number(y)]);
    };
    return {
      markup,
      scale: [...markup.matchAll(/<text class="activity-grid-label"[^>]*>(\d+)<\/text>/g)].map(([, value]) => Number(value)),
      series,
      footer: /<div class="activity-footer">\s*<p>([^<]*)<\/p>/.exec(markup)[1],
    };
  }

  test('the scale is 0-4 up to 4 bookings on the busiest day, 0-8 for 5 and 0-12 for 9', () => {
    for (const [busiest, top] of [[0, 4], [1, 4], [4, 4], [5, 8], [8, 8], [9, 12], [13, 16]]) {
      const expected = [0, 1, 2, 3, 4].map((step) => step * top / 4);
      assert.deepEqual(drawn({ busiest }).scale, expected, `${busiest} bookings`);
    }
  });

  test('only the statuses shown set the scale', () => {
    assert.deepEqual(drawn({ status: 'Cancelled', busiest: 9, visible: ['Confirmed'] }).scale, [0, 1, 2, 3, 4]);
    assert.deepEqual(drawn({ status: 'Cancelled', busiest: 9, visible: ['Cancelled'] }).scale, [0, 3, 6, 9, 12]);
  });

  test('a point stands at x 52 + day × 848 / 6 and y 250 − count / peak × 202', () => {
    const { series } = drawn({ busiest: 5 });
    assert.deepEqual(series('Confirmed'), [
      [52, 224.75], [193.33, 250], [334.67, 123.75], [476, 250], [617.33, 250], [758.67, 250], [900, 250],
    ]);
    assert.deepEqual(series('Pending').map(([, y]) => y), Array(7).fill(250));
  });

  test('each day is joined to the next by a curve with both control points halfway between them', () => {
    const { markup } = drawn({ busiest: 5 });
    const line = /data-activity-series="Confirmed"[^>]*>\s*<path class="activity-line" d="([^"]+)"/.exec(markup)[1];
    assert.match(line, /^M52 224\.75 C122\.67 224\.75 122\.67 250 193\.33 250 C264 250 264 123\.75 334\.67 123\.75 /);
    assert.equal(line.match(/C/g).length, 6);
    // The Confirmed area follows the same line down to the base line.
    assert.ok(markup.includes(`d="${line} L900 250 L52 250 Z"`));
  });

  test('hiding every status keeps the counts in the boxes and asks for a tick', () => {
    const { markup, series, footer, scale } = drawn({ busiest: 3, visible: [] });
    assert.equal(series('Confirmed'), null);
    assert.equal(footer, 'Tick a status above to display its line.');
    assert.deepEqual(scale, [0, 1, 2, 3, 4]);
    assert.match(markup, /data-activity-status="Confirmed">[\s\S]*?<span class="activity-status-count">4<\/span>/);
    assert.match(markup, /<p role="status">0 of 4 bookings · 0 statuses shown<\/p>/);
    assert.match(markup, /aria-label="Daily booking counts for no selected statuses"/);
    assert.match(markup, /data-activity-select="none" disabled/);
    assert.doesNotMatch(markup, /activity-confirmed-fill\)/);
  });

  test('the summary and footer count the week, one status named in the singular', () => {
    const { markup, footer } = drawn({ busiest: 0, visible: ['Pending'] });
    assert.match(markup, /<p role="status">0 of 1 bookings · 1 status shown<\/p>/);
    assert.equal(footer, 'Tick statuses to compare them. Cancelled and no-show bookings are included when selected.');
    overview.setDocument([]);
    overview.value('activityVisibleStatuses = new Set(activityStatuses)');
    const empty = bookingActivity();
    assert.match(empty, /No bookings recorded for this week\./);
    assert.match(empty, /data-activity-select="all" disabled/);
  });
});

describe('the period summary', () => {
  const now = at('2025-06-12 09:00');
  const booking = (date, time, status, price = 0, duration = 30) => ({ date, time, status, price, duration });
  const appointments = [
    booking('2025-06-01', '10:00', 'Confirmed', 50),
    booking('2025-06-30', '18:00', 'Pending', 50),
    booking('2025-06-10', '10:00', 'Completed', 19.999),
    booking('2025-06-11', '10:00', 'Completed', 0.1),
    booking('2025-06-11', '11:00', 'Completed', 0.2),
    // Ends exactly now: earned.
    booking('2025-06-12', '08:30', 'Completed', 5),
    // Later today, or still running: booked, not yet earned.
    booking('2025-06-12', '08:31', 'Completed', 1000),
    booking('2025-06-12', '15:00', 'Completed', 1000),
    // An end that is no valid time is never earned.
    booking('2025-06-03', '25:00', 'Completed', 1000),
    booking('2025-06-04', '10:00', 'Completed', 1000, '30'),
    // A price that is no finite number earns nothing.
    booking('2025-06-05', '10:00', 'Completed', Number.NaN),
    booking('2025-06-05', '11:00', 'Completed', '40'),
    booking('2025-06-06', '10:00', 'Cancelled', 1000),
    booking('2025-06-07', '10:00', 'No-show', 1000),
    booking('2025-05-20', '10:00', 'Completed', 7.5),
    booking('2025-12-31', '10:00', 'Confirmed', 1000),
    booking('2024-06-12', '10:00', 'Completed', 1000),
    booking('2025-6-12', '10:00', 'Completed', 1000),
  ];

  test('this month counts active bookings and earns completed ones that have ended, in whole cents', () => {
    assert.deepEqual({ ...summarizeBookingPeriod(appointments, 'month', now) },
      { bookings: 12, completed: 6, earnings: 25.3 });
  });

  test('this year adds the other months', () => {
    assert.deepEqual({ ...summarizeBookingPeriod(appointments, 'year', now) },
      { bookings: 15, completed: 7, earnings: 32.8 });
  });

  test('a Completed booking later today is booked at once and earned once it has ended', () => {
    const later = [booking('2025-06-12', '15:00', 'Completed', 80, 45)];
    assert.deepEqual({ ...summarizeBookingPeriod(later, 'month', now) }, { bookings: 1, completed: 0, earnings: 0 });
    assert.deepEqual({ ...summarizeBookingPeriod(later, 'month', at('2025-06-12 15:44')) },
      { bookings: 1, completed: 0, earnings: 0 });
    assert.deepEqual({ ...summarizeBookingPeriod(later, 'month', at('2025-06-12 15:45')) },
      { bookings: 1, completed: 1, earnings: 80 });
  });

  test('an empty book and the first of January summarise to nothing without error', () => {
    assert.deepEqual({ ...summarizeBookingPeriod([], 'year', now) }, { bookings: 0, completed: 0, earnings: 0 });
    const newYear = [booking('2026-01-01', '00:00', 'Completed', 12.006, 0)];
    assert.deepEqual({ ...summarizeBookingPeriod(newYear, 'month', at('2026-01-01 00:00')) },
      { bookings: 1, completed: 1, earnings: 12.01 });
  });
});
