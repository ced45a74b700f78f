'use strict';

// The frame's shared markup helpers and its icons, run as the page runs
// them. Whatever a helper inserts into markup comes out escaped.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { createPage, pageText, runScripts, shellDocument } = require('./page-context.js');

function loadFrame() {
  const page = runScripts(createPage({ document: shellDocument() }), 'preferences.js', 'icons.js', 'typed-date-fields.js', 'typed-marks.js', 'busy-controls.js', 'keyed-redraw.js', 'app.js');
  return (expression) => pageText(page, expression);
}

const frame = loadFrame();

describe('esc', () => {
  test('replaces the five markup characters and turns absent into empty text', () => {
    for (const [value, escaped] of [
      ['<img src=x onerror=alert(1)>', '&lt;img src=x onerror=alert(1)&gt;'],
      [`Tom & "Jerry's"`, 'Tom &amp; &quot;Jerry&#39;s&quot;'],
      ['&amp;', '&amp;amp;'],
      [null, ''],
      [undefined, ''],
      [42, '42'],
    ]) {
      assert.equal(frame(`esc(${JSON.stringify(value) ?? 'undefined'})`), escaped, String(value));
    }
  });
});

describe('initials', () => {
  test('take the first character of the first two space-separated pieces', () => {
    for (const [name, expected] of [
      ['Ada Lumen', 'AL'], ['Ada Maria Lumen', 'AM'], ['Cher', 'C'], ['', ''],
      [' Lumen', 'L'], ['Ada  Lumen', 'A'], ['Émile Zola', 'ÉZ'], ['😀 Smile', '😀S'],
    ]) {
      assert.equal(frame(`initials(${JSON.stringify(name)})`), expected, name);
    }
  });
});

describe('bookings', () => {
  test('sorted orders by date then time, leaving the list as it was', () => {
    const order = frame(`(() => {
      const list = [
        { id: 'c', date: '2025-06-13', time: '09:00' },
        { id: 'a', date: '2025-06-12', time: '17:30' },
        { id: 'b', date: '2025-06-13', time: '08:45' },
      ];
      return sorted(list).map((b) => b.id).join() + '|' + list.map((b) => b.id).join();
    })()`);
    assert.equal(order, 'a,b,c|c,a,b');
  });

  test('sorted keeps the collator\'s order when well-formed and odd dates and times are mixed', () => {
    const dates = ['2025-06-13', '2025-06-12', '2025-6-12', '', '2025-06-1', '２０２５-06-12', '2025/06/12', 'soon'];
    const times = ['09:00', '17:30', '9:00', undefined, '08:45', '24:00'];
    const order = frame(`(() => {
      const dates = ${JSON.stringify(dates)};
      const times = ${JSON.stringify(times)};
      const list = dates.flatMap((date, d) => times.map((time, t) => ({ id: d + '.' + t, date, time })));
      const collator = new Intl.Collator();
      const key = (booking) => String(booking.date) + String(booking.time);
      const expected = [...list].sort((a, b) => collator.compare(key(a), key(b))).map((b) => b.id).join();
      return [sorted(list).map((b) => b.id).join(), expected];
    })()`);
    assert.equal(order[0], order[1]);
  });

  test('active is false only for cancelled and no-show bookings', () => {
    for (const [status, expected] of [
      ['Confirmed', true], ['Pending', true], ['Completed', true], ['Cancelled', false], ['No-show', false],
    ]) {
      assert.equal(frame(`active({ status: ${JSON.stringify(status)} })`), expected, status);
    }
  });

  test('staffName names the employee or says Unknown', () => {
    frame(`db = { staff: [{ id: 's1', name: 'Ada Lumen' }] }`);
    assert.equal(frame(`staffName('s1')`), 'Ada Lumen');
    assert.equal(frame(`staffName('s9')`), 'Unknown');
  });
});

describe('markup helpers', () => {
  test('badge carries the status as class and escaped text', () => {
    assert.equal(frame(`badge('No-show')`), '<span class="badge no-show">No-show</span>');
    assert.equal(frame(`badge('<b>"x"</b>')`),
      '<span class="badge &lt;b&gt;&quot;x&quot;&lt;/b&gt;">&lt;b&gt;&quot;x&quot;&lt;/b&gt;</span>');
  });

  test('title escapes its name and subtitle and keeps the actions markup', () => {
    const head = frame(`title('<img src=x>', 'A & B', html\`<button>Go</button>\`)`);
    assert.match(head, /<h1>&lt;img src=x&gt;<\/h1>/);
    assert.match(head, /<p class="page-subtitle">A &amp; B<\/p>/);
    assert.match(head, /<div class="page-actions"><button>Go<\/button><\/div>/);
    assert.match(head, /ORVANE\u00a0\/\u00a0WORKSPACE/);
  });

  test('the new-appointment button is a primary button with the new action', () => {
    assert.equal(frame('newButton'),
      '<button type="button" class="button primary" data-action="new">＋ New appointment</button>');
  });
});

describe('icons', () => {
  const NAMES = ['QrPass', 'Shop', 'Palette', 'Globe', 'Keyboard', 'Database', 'Guide', 'Waiting list',
    'Error preview', 'Bell', 'Light', 'Dark', 'CalendarPrevious', 'CalendarNext', 'Reports', 'Overview',
    'Appointments', 'Calendar', 'Clients', 'Services', 'Team', 'Settings', 'Device', 'Lock', 'Cloud',
    'Wallet', 'Clock', 'Shield', 'Check', 'Copy', 'Refresh', 'Download', 'Alert'];

  const drawingOf = (svg) => svg.replace(/^<svg[^>]*>/, '').replace(/<\/svg>$/, '');

  test('every named icon and every page has a drawing of its own', () => {
    const names = [...new Set([...NAMES, ...frame('pages')])];
    const drawings = names.map((name) => drawingOf(frame(`uiIcon(${JSON.stringify(name)})`)));
    names.forEach((name, index) => assert.notEqual(drawings[index], '', name));
    const distinct = new Set(drawings);
    // Employees draws Team; every other name draws something different.
    assert.equal(distinct.size, names.length - 1);
  });

  test('an icon is a hidden 24-unit line drawing in the text colour', () => {
    const svg = frame(`uiIcon('Bell')`);
    for (const attribute of ['class="line-icon"', 'viewBox="0 0 24 24"', 'stroke="currentColor"',
      'stroke-width="1.6"', 'stroke-linecap="round"', 'stroke-linejoin="round"', 'aria-hidden="true"']) {
      assert.ok(svg.includes(attribute), attribute);
    }
  });

  test('Employees draws Team and an unknown name draws nothing', () => {
    assert.equal(frame(`uiIcon('Employees')`), frame(`uiIcon('Team')`));
    for (const name of ['Nope', 'toString', '__proto__', '<script>']) {
      assert.equal(drawingOf(frame(`uiIcon(${JSON.stringify(name)})`)), '', name);
    }
  });
});
