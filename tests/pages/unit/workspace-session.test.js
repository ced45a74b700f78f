'use strict';

// The page's booking document: how a workspace is opened, how changes are
// saved (one at a time, none undoing another), what a sign-out clears, and
// the document's helpers and the theme of preferences.js.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { pageText, pageValue } = require('./page-context.js');
const {
  FakeElement, flush, loadWorkspacePage, manualDesktop, memoryStorage,
} = require('./workspace-page.js');

const LOAD_FAILURE = 'Your saved data could not be loaded. Please restart the app or recover your backup.'
  + 'No data has been overwritten.';
const SAVE_FAILURE = 'Could not save. Your changes were not applied.';
const PROFILE = {
  ownerName: 'Ada Lumen', business: 'Studio Lumen', category: 'Salon', phone: '0771234567',
  email: 'owner@studio-lumen.example', registeredAt: 1,
};

// Plain data of this realm (page objects carry the page's prototypes).
const plain = (value) => JSON.parse(JSON.stringify(value));
const pageValues = (page, names) => names.map((name) => pageValue(page, name));

function storedDocument(extra = {}) {
  return {
    settings: { business: 'Stored shop', currency: 'EUR' },
    staff: [{ id: 's1', name: 'Ada', role: 'Owner', employeeCode: 'EMP-0001' }],
    services: [{ id: 'v1', name: 'Cut', duration: 30, price: 10 }],
    clients: [], appointments: [], roles: ['Owner', 'Manager', 'Employee'], roleColors: {}, waitlist: [],
    ...extra,
  };
}

// A page with a bridge, its workspace opened on `document` (null: none stored).
async function openedPage(document = storedDocument(), status = { canChangePassword: true, profile: PROFILE }) {
  const bridge = manualDesktop();
  const loaded = loadWorkspacePage({ desktop: bridge.desktop });
  const done = pageValue(loaded.page, 'loadWorkspace()');
  bridge.calls.load[0].resolve(document);
  await flush();
  bridge.calls.authStatus[0].resolve(status);
  await done;
  return { ...loaded, ...bridge, db: () => plain(pageValue(loaded.page, 'db')) };
}

describe('opening a workspace', () => {
  test('a new workspace is seeded from the owner profile and normalised; nothing is saved', async () => {
    const { db, calls, elements, frame, page } = await openedPage(null);
    const opened = db();
    assert.deepEqual(
      [opened.settings.business, opened.settings.category, opened.settings.phone, opened.settings.email],
      ['Studio Lumen', 'Salon', '0771234567', 'owner@studio-lumen.example']);
    assert.deepEqual(opened.staff, [{ id: 's1', name: 'Ada Lumen', role: 'Owner', employeeCode: 'EMP-0001' }]);
    assert.deepEqual([opened.roles, opened.roleColors, opened.waitlist],
      [['Owner', 'Manager', 'Employee'], {}, []]);
    assert.equal(calls.save.length, 0);
    assert.deepEqual([frame.loadingShown, frame.renders], [1, 1]);
    assert.equal(frame.backupChecks, 1, 'a ready workspace checks its backups once');
    assert.equal(page.automaticBackupState, null, "the earlier workspace's backup state is dropped");
    assert.deepEqual(frame.tourIdentities, ['owner@studio-lumen.example'], 'the tour is keyed by the owner');
    assert.equal(elements['save-status'].textContent, 'Saved on this device');
    assert.equal(elements.content.getAttribute('aria-busy'), null);
    assert.deepEqual(pageValues(page, ['workspaceReady', 'canChangeWorkspacePassword', 'workspaceOwnerName']),
      [true, true, 'Ada Lumen']);
  });

  const settingsCases = [
    { name: 'missing fields take their defaults; stored values win',
      stored: { business: 'Stored shop', currency: 'EUR' },
      expected: { business: 'Stored shop', currency: 'EUR', enforceHours: false, category: 'Other' } },
    { name: 'a null field counts as missing',
      stored: { business: 'Stored shop', hours: null, enforceHours: null },
      expected: { enforceHours: false, currency: 'LKR' } },
    { name: 'fields of its own are kept', stored: { enforceHours: true, theme: 'x' },
      expected: { enforceHours: true, theme: 'x', business: 'My business' } },
  ];
  for (const { name, stored, expected } of settingsCases) {
    test(`settings merge: ${name}`, async () => {
      const { db } = await openedPage(storedDocument({ settings: stored }));
      const { settings } = db();
      for (const [key, value] of Object.entries(expected)) assert.deepEqual(settings[key], value, key);
      assert.equal(settings.hours.length, 7);
      assert.deepEqual(settings.hours[0], { closed: true, open: '09:00', close: '18:00' });
    });
  }

  const ownerCases = [
    { status: { canChangePassword: true, profile: PROFILE, profilePicture: 'data:image/png;base64,AA' },
      expected: [true, 'Ada Lumen', 'data:image/png;base64,AA'] },
    { status: { canChangePassword: 'true', profile: null }, expected: [false, 'Workspace owner', undefined] },
    { status: { canChangePassword: 1, profile: { ...PROFILE, ownerName: '' } },
      expected: [false, 'Workspace owner', undefined] },
  ];
  for (const { status, expected } of ownerCases) {
    test(`the owner status ${JSON.stringify(status.canChangePassword)} / ${status.profile?.ownerName}`, async () => {
      const { page } = await openedPage(storedDocument(), status);
      assert.deepEqual(
        pageValues(page, ['canChangeWorkspacePassword', 'workspaceOwnerName', 'workspaceOwnerPicture']), expected);
    });
  }

  test('a refused load shows the failure panel and leaves the workspace closed', async () => {
    const bridge = manualDesktop();
    const { page, elements, frame } = loadWorkspacePage({ desktop: bridge.desktop });
    const done = pageValue(page, 'loadWorkspace()');
    bridge.calls.load[0].reject(new Error('A saved data file is damaged. No data was overwritten.'));
    await done;
    assert.equal(elements.content.textContent, LOAD_FAILURE);
    assert.equal(elements.content.children[0].className, 'panel empty load-failure');
    assert.equal(elements['save-status'].textContent, 'Unable to load data');
    assert.equal(elements.content.getAttribute('aria-busy'), null);
    assert.equal(pageValue(page, 'workspaceReady'), false);
    assert.equal(frame.renders, 0);
    assert.equal(await pageValue(page, 'persist(defaults())'), false);
  });

  test('a load answered after a sign-out has no effect', async () => {
    const bridge = manualDesktop();
    const { page, elements, frame } = loadWorkspacePage({ desktop: bridge.desktop });
    const done = pageValue(page, 'loadWorkspace()');
    pageValue(page, 'endWorkspaceSession()');
    elements.content.setAttribute('aria-busy', 'true');
    bridge.calls.load[0].resolve(storedDocument());
    await done;
    assert.equal(bridge.calls.authStatus.length, 0);
    assert.deepEqual(pageValues(page, ['db', 'workspaceReady']), [null, false]);
    assert.equal(frame.renders, 0);
    assert.equal(elements.content.getAttribute('aria-busy'), 'true', 'the new session owns the content');
  });

  const previewCases = [
    { name: 'nothing stored opens the defaults', stored: {}, business: 'My business' },
    { name: 'the stored document opens', stored: { 'orvane-bookings': JSON.stringify(storedDocument()) },
      business: 'Stored shop' },
  ];
  for (const { name, stored, business } of previewCases) {
    test(`browser preview: ${name}`, async () => {
      const { page, frame } = loadWorkspacePage({ storage: memoryStorage(stored) });
      await pageValue(page, 'loadWorkspace()');
      assert.equal(pageValue(page, 'db.settings.business'), business);
      assert.equal(frame.renders, 1);
    });
  }

  test('browser preview: unreadable stored text shows the failure panel', async () => {
    const { page, elements } = loadWorkspacePage({ storage: memoryStorage({ 'orvane-bookings': '{oops' }) });
    await pageValue(page, 'loadWorkspace()');
    assert.equal(elements.content.textContent, LOAD_FAILURE);
    assert.equal(elements['save-status'].textContent, 'Unable to load data');
  });
});

// Two changes made from the same document before the first save is answered.
const MERGE_CASES = [
  {
    name: 'two new appointments are both kept',
    first: (doc) => doc.appointments.push({ id: 'a1', client: 'Nimali' }),
    second: (doc) => doc.appointments.push({ id: 'a2', client: 'Kamal' }),
    expect: (doc) => assert.deepEqual(doc.appointments.map((a) => a.id), ['a1', 'a2']),
  },
  {
    name: 'different fields of one record are both changed',
    first: (doc) => { doc.services[0].price = 25; },
    second: (doc) => { doc.services[0].duration = 45; },
    expect: (doc) => assert.deepEqual(doc.services[0], { id: 'v1', name: 'Cut', duration: 45, price: 25 }),
  },
  {
    name: 'the later change of the same field wins',
    first: (doc) => { doc.services[0].price = 25; },
    second: (doc) => { doc.services[0].price = 30; },
    expect: (doc) => assert.equal(doc.services[0].price, 30),
  },
  {
    name: 'a removal and an addition in one collection',
    base: (doc) => doc.clients.push({ id: 'c1', name: 'Old' }, { id: 'c2', name: 'Kept' }),
    first: (doc) => { doc.clients.splice(0, 1); },
    second: (doc) => doc.clients.push({ id: 'c3', name: 'New' }),
    expect: (doc) => assert.deepEqual(doc.clients.map((c) => c.id), ['c2', 'c3']),
  },
  {
    name: 'a record changed after another change removed it stays removed',
    base: (doc) => doc.clients.push({ id: 'c1', name: 'Old' }),
    first: (doc) => { doc.clients = []; },
    second: (doc) => { doc.clients[0].name = 'Renamed'; },
    expect: (doc) => assert.deepEqual(doc.clients, []),
  },
  {
    name: 'a field removed by one change stays removed when another changes the record',
    base: (doc) => doc.appointments.push({ id: 'a1', client: 'Nimali', status: 'Pending', notes: 'call first' }),
    first: (doc) => { delete doc.appointments[0].notes; },
    second: (doc) => { doc.appointments[0].status = 'Confirmed'; },
    expect: (doc) => {
      assert.equal(doc.appointments[0].status, 'Confirmed');
      assert.equal(Object.hasOwn(doc.appointments[0], 'notes'), false);
    },
  },
  {
    name: 'two weekdays of the opening hours are both changed',
    first: (doc) => { doc.settings.hours[1].open = '08:00'; },
    second: (doc) => { doc.settings.hours[2].close = '20:00'; },
    expect: (doc) => {
      assert.deepEqual([doc.settings.hours[1].open, doc.settings.hours[2].close], ['08:00', '20:00']);
    },
  },
  {
    name: 'settings are merged key by key',
    first: (doc) => { doc.settings.business = 'New name'; },
    second: (doc) => { doc.settings.currency = 'USD'; doc.settings.hours[1].open = '10:00'; },
    expect: (doc) => {
      assert.deepEqual([doc.settings.business, doc.settings.currency, doc.settings.hours[1].open],
        ['New name', 'USD', '10:00']);
    },
  },
  {
    name: 'roles are merged as sets and role colours key by key',
    first: (doc) => { doc.roles.push('Stylist'); doc.roleColors.Stylist = '#aa0000'; },
    second: (doc) => {
      doc.roles = doc.roles.filter((role) => role !== 'Manager').concat('Therapist');
      doc.roleColors.Owner = '#00aa00';
    },
    expect: (doc) => {
      assert.deepEqual(doc.roles, ['Owner', 'Employee', 'Stylist', 'Therapist']);
      assert.deepEqual(doc.roleColors, { Stylist: '#aa0000', Owner: '#00aa00' });
    },
  },
  {
    name: 'a record list of another shape is taken as the caller left it',
    base: (doc) => { doc.staff[0].availability = { days: [{ closed: true }], timeOff: [] }; },
    first: (doc) => { doc.staff[0].name = 'Ada L.'; },
    second: (doc) => { doc.staff[0].availability.days = [{ closed: false }]; },
    expect: (doc) => {
      assert.equal(doc.staff[0].name, 'Ada L.');
      assert.deepEqual(doc.staff[0].availability.days, [{ closed: false }]);
    },
  },
  {
    name: 'a waiting customer booked while their entry was edited and another customer joined',
    base: (doc) => doc.waitlist.push({ id: 'w1', client: 'Nimali', notes: '' }, { id: 'w2', client: 'Kamal' }),
    first: (doc) => {
      doc.waitlist[0].notes = 'prefers mornings';
      doc.waitlist.push({ id: 'w3', client: 'Sara' });
    },
    second: (doc) => {
      doc.appointments.push({ id: 'a1', client: 'Nimali', clientId: 'c1' });
      doc.clients.push({ id: 'c1', name: 'Nimali' });
      doc.waitlist.splice(0, 1);
    },
    expect: (doc) => {
      assert.deepEqual(doc.waitlist.map((w) => w.id), ['w2', 'w3']);
      assert.deepEqual([doc.appointments.map((a) => a.id), doc.clients.map((c) => c.id)], [['a1'], ['c1']]);
    },
  },
  {
    name: 'a waiting entry edited after its booking removed it stays removed',
    base: (doc) => doc.waitlist.push({ id: 'w1', client: 'Nimali', notes: '' }),
    first: (doc) => {
      doc.appointments.push({ id: 'a1', client: 'Nimali' });
      doc.waitlist = [];
    },
    second: (doc) => { doc.waitlist[0].notes = 'any day'; },
    expect: (doc) => {
      assert.deepEqual(doc.waitlist, []);
      assert.deepEqual(doc.appointments.map((a) => a.id), ['a1']);
    },
  },
  {
    name: 'an employee removed and a waiting entry added',
    base: (doc) => doc.staff.push({ id: 's2', name: 'Kamal', role: 'Employee', employeeCode: 'EMP-0002' }),
    first: (doc) => { doc.staff.pop(); },
    second: (doc) => doc.waitlist.push({ id: 'w1', client: 'Nimali' }),
    expect: (doc) => {
      assert.deepEqual(doc.staff.map((s) => s.id), ['s1']);
      assert.deepEqual(doc.waitlist.map((w) => w.id), ['w1']);
    },
  },
];

// A change applied to a deep copy of the page's db, the way callers do it.
function changed(page, change) {
  const copy = structuredClone(pageValue(page, 'db'));
  change(copy);
  return copy;
}

describe('saving', () => {
  for (const { name, base, first, second, expect } of MERGE_CASES) {
    test(`quick changes: ${name}`, async () => {
      const start = storedDocument();
      base?.(start);
      const { page, calls, db } = await openedPage(start);
      const persist = pageValue(page, 'persist');
      const firstSave = persist(changed(page, first));
      const secondSave = persist(changed(page, second));
      await flush();
      assert.equal(calls.save.length, 1, 'the second save waits for the first');
      calls.save[0].resolve(null);
      await flush();
      assert.equal(calls.save.length, 2);
      calls.save[1].resolve(null);
      assert.deepEqual([await firstSave, await secondSave], [true, true]);
      const saved = db();
      expect(saved);
      assert.deepEqual(plain(calls.save[1].args[0]), saved, 'what was stored is what was adopted');
    });
  }

  test('a refused save keeps db and says so without the core\'s text', async () => {
    const { page, calls, db, elements, frame } = await openedPage();
    const before = db();
    const saving = pageValue(page, 'persist')(changed(page, (doc) => { doc.settings.business = 'X'; }));
    await flush();
    calls.save[0].reject(new Error('New and rescheduled bookings must be today or a future date.'));
    assert.equal(await saving, false);
    assert.deepEqual(db(), before);
    assert.equal(elements['save-status'].textContent, 'Save failed');
    assert.deepEqual(frame.toasts, [SAVE_FAILURE]);
  });

  test('a caller that asks for the reason of a refusal gets the core\'s text', async () => {
    const { page, calls, frame } = await openedPage();
    const reasons = [];
    const saving = pageValue(page, 'persist')(changed(page, (doc) => { doc.settings.business = 'X'; }),
      (reason) => reasons.push(reason));
    await flush();
    calls.save[0].reject(new Error('Ana needs a 15-minute gap between bookings.'));
    assert.equal(await saving, false);
    assert.deepEqual(reasons, ['Ana needs a 15-minute gap between bookings.']);
    assert.deepEqual(frame.toasts, [SAVE_FAILURE]);
  });

  // A change made on an older document and re-applied onto a newer one is
  // judged there: `recheck` sees the document as it would be stored and the
  // newer one.
  const RECHECK_CASES = [
    { name: 'a refusal stores nothing and raises no alert', refusal: 'Slot taken.', stored: false },
    { name: 'a change that still holds is stored', refusal: '', stored: true },
  ];
  for (const { name, refusal, stored } of RECHECK_CASES) {
    test(`re-applied onto a newer document: ${name}`, async () => {
      const { page, calls, db, elements, frame } = await openedPage();
      const persist = pageValue(page, 'persist');
      const asked = [];
      const recheck = (merged, current) => {
        asked.push(plain([merged.services[0], current.services[0]]));
        return refusal;
      };
      const first = persist(changed(page, (doc) => { doc.services[0].price = 25; }), undefined, recheck);
      const second = persist(changed(page, (doc) => { doc.services[0].duration = 45; }), undefined, recheck);
      await flush();
      assert.equal(asked.length, 0, 'a change made on the document it is saved onto is not asked again');
      calls.save[0].resolve(null);
      assert.equal(await first, true);
      await flush();
      assert.deepEqual(asked, [[{ id: 'v1', name: 'Cut', duration: 45, price: 25 },
        { id: 'v1', name: 'Cut', duration: 30, price: 25 }]]);
      assert.equal(calls.save.length, stored ? 2 : 1);
      calls.save[1]?.resolve(null);
      assert.equal(await second, stored);
      assert.deepEqual(db().services[0], { id: 'v1', name: 'Cut', duration: stored ? 45 : 30, price: 25 });
      assert.equal(elements['save-status'].textContent, 'Saved on this device');
      assert.deepEqual(frame.toasts, []);
    });
  }

  test('after a refused save the next change starts from the kept document', async () => {
    const { page, calls, db } = await openedPage();
    const persist = pageValue(page, 'persist');
    const refused = persist(changed(page, (doc) => { doc.services[0].price = -1; }));
    const accepted = persist(changed(page, (doc) => { doc.services[0].duration = 60; }));
    await flush();
    calls.save[0].reject(new Error('refused'));
    await flush();
    calls.save[1].resolve(null);
    assert.deepEqual([await refused, await accepted], [false, true]);
    assert.deepEqual(db().services[0], { id: 'v1', name: 'Cut', duration: 60, price: 10 });
  });

  const signOutCases = [
    { name: 'an accepted save', settle: (save) => save.resolve(null) },
    { name: 'a refused save', settle: (save) => save.reject(new Error('Please sign in to your workspace.')) },
  ];
  for (const { name, settle } of signOutCases) {
    test(`${name} answered after a sign-out is dropped silently`, async () => {
      const { page, calls, elements, frame } = await openedPage();
      const saving = pageValue(page, 'persist')(changed(page, (doc) => { doc.settings.business = 'X'; }));
      const queued = pageValue(page, 'persist')(changed(page, (doc) => { doc.settings.phone = '1'; }));
      await flush();
      pageValue(page, 'endWorkspaceSession()');
      elements['save-status'].textContent = '';
      settle(calls.save[0]);
      assert.deepEqual([await saving, await queued], [false, false]);
      assert.equal(calls.save.length, 1, 'a save queued before the sign-out is never sent');
      assert.equal(pageValue(page, 'db'), null);
      assert.equal(elements['save-status'].textContent, '');
      assert.deepEqual(frame.toasts, []);
    });
  }

  test('nothing is saved before a workspace is ready', async () => {
    const bridge = manualDesktop();
    const { page } = loadWorkspacePage({ desktop: bridge.desktop });
    assert.equal(await pageValue(page, 'persist(defaults())'), false);
    assert.equal(bridge.calls.save.length, 0);
  });

  test('browser preview: a save is kept in local storage; a refused storage fails the save', async () => {
    const storage = memoryStorage();
    const { page, elements } = loadWorkspacePage({ storage });
    await pageValue(page, 'loadWorkspace()');
    assert.equal(await pageValue(page, 'persist')(changed(page, (doc) => { doc.settings.business = 'P'; })), true);
    assert.equal(JSON.parse(storage.items.get('orvane-bookings')).settings.business, 'P');
    storage.getItem = storage.setItem = () => { throw new Error('quota'); };
    assert.equal(await pageValue(page, 'persist')(changed(page, (doc) => { doc.settings.business = 'Q'; })), false);
    assert.equal(pageValue(page, 'db.settings.business'), 'P');
    assert.equal(elements['save-status'].textContent, 'Save failed');
  });
});

describe('signing out', () => {
  test('clears the session\'s state and the frame', async () => {
    const { page, elements, frame } = await openedPage();
    elements['notification-bar'].open = true;
    elements['notice-list'].append(new FakeElement());
    elements['notice-list'].dataset.lastMarkup = '<li>x</li>';
    elements.modal.open = true;
    elements['slot-dialog'].open = true;
    elements['staff-select'].append(new FakeElement());
    elements['service-select'].append(new FakeElement());
    elements.content.textContent = 'Overview';
    elements.nav.append(new FakeElement());
    elements['business-label'].textContent = 'Studio Lumen';
    const sessionBefore = pageValue(page, 'workspaceSession');
    pageValue(page, 'endWorkspaceSession()');
    assert.equal(pageValue(page, 'workspaceSession'), sessionBefore + 1);
    assert.deepEqual(
      pageValues(page, ['workspaceReady', 'canChangeWorkspacePassword', 'db', 'page', 'query', 'statusFilter']),
      [false, false, null, 'Overview', '', 'All statuses']);
    assert.equal(frame.alertsCleared, 1);
    const bar = elements['notification-bar'];
    assert.deepEqual([bar.open, bar.hidden, elements['notice-list'].children.length,
      'lastMarkup' in elements['notice-list'].dataset], [false, true, 0, false]);
    assert.deepEqual([elements.modal.open, elements['slot-dialog'].open], [false, false]);
    assert.equal(elements['appointment-form'].wasReset, true);
    assert.deepEqual([elements['staff-select'].children.length, elements['service-select'].children.length], [0, 0]);
    assert.equal(pageValue(page, 'calendarDayPages.size'), 0);
    assert.deepEqual([elements.content.textContent, elements.nav.children.length,
      elements['business-label'].textContent], ['', 0, '']);
    assert.deepEqual(frame.toursStopped, [false], 'the tour ends without being marked seen');
    assert.equal(frame.clientHistoryResets, 1, 'the client history dialog is emptied');
    assert.deepEqual(plain(pageValue(page, '[activityWeek, [...activityVisibleStatuses]]')),
      [0, ['Confirmed', 'Pending']]);
  });
});

describe('document helpers', () => {
  test('defaults builds new objects at every call', () => {
    const { page } = loadWorkspacePage();
    const [first, second] = pageValue(page, '[defaults(), defaults()]');
    assert.notEqual(first, second);
    assert.notEqual(first.settings.hours[0], second.settings.hours[0]);
    assert.notEqual(first.staff[0], second.staff[0]);
    assert.deepEqual(plain(first.settings.hours.map((day) => day.closed)),
      [true, false, false, false, false, false, false]);
  });

  test('uid gives distinct lower-case version 4 identifiers', () => {
    const { page } = loadWorkspacePage();
    const ids = pageValue(page, 'Array.from({ length: 50 }, uid)');
    assert.equal(new Set(ids).size, 50);
    for (const id of ids) assert.match(id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  test('dateKey writes the local date with four-digit year and two-digit month and day', () => {
    const { page } = loadWorkspacePage();
    const dateKey = pageValue(page, 'dateKey');
    assert.equal(dateKey(new Date(2025, 0, 5, 23, 59)), '2025-01-05');
    assert.equal(dateKey(new Date(987, 11, 31)), '0987-12-31');
    assert.equal(pageValue(page, 'today'), dateKey(new Date()));
  });

  const moneyCases = [
    { currency: 'LKR', amount: 2500, expected: /^(LKR|Rs)\s?2,500$/ },
    { currency: 'EUR', amount: 1234.6, expected: /^€\s?1,235$/ },
    { currency: 'not a code', amount: 1500, expected: /^not a code 1,500$/ },
    { currency: '', amount: 1500, expected: /^1,500$/ },
    { currency: 42, amount: 10, expected: /^(LKR|Rs)\s?10$/ },
  ];
  for (const { currency, amount, expected } of moneyCases) {
    test(`money in ${JSON.stringify(currency)}`, () => {
      const { page } = loadWorkspacePage();
      pageValue(page, 'db.settings').currency = currency;
      assert.match(pageValue(page, 'money')(amount), expected);
    });
  }

  test('money after a sign-out (no document) still formats', () => {
    const { page } = loadWorkspacePage();
    pageValue(page, 'db = null');
    assert.match(pageValue(page, 'money(5)'), /5$/);
  });
});

describe('theme', () => {
  const startCases = [
    { name: 'the stored theme', stored: { 'orvane-theme': 'dark' }, prefersDark: false, expected: 'dark' },
    { name: 'the stored light over a dark system', stored: { 'orvane-theme': 'light' }, prefersDark: true,
      expected: 'light' },
    { name: 'the system\'s dark when nothing is stored', stored: {}, prefersDark: true, expected: 'dark' },
    { name: 'light when nothing is stored', stored: {}, prefersDark: false, expected: 'light' },
    { name: 'light for an unknown stored value', stored: { 'orvane-theme': 'sepia' }, prefersDark: true,
      expected: 'light' },
    { name: 'light when storage refuses', stored: { 'orvane-theme': 'dark' }, refuse: true, prefersDark: true,
      expected: 'light' },
  ];
  for (const { name, stored, refuse, prefersDark, expected } of startCases) {
    test(`at load: ${name}`, () => {
      const { document } = loadWorkspacePage({ storage: memoryStorage(stored, { refuse }), prefersDark });
      assert.equal(document.body.dataset.theme, expected);
    });
  }

  test('applyTheme marks every choice, stores the theme and survives a refused storage', () => {
    const controls = ['light', 'dark', 'dark'].map((theme) => {
      const control = new FakeElement();
      control.dataset.themeChoice = theme;
      return control;
    });
    const storage = memoryStorage();
    const { page, document } = loadWorkspacePage({ storage, themeControls: controls });
    pageValue(page, 'applyTheme')('dark');
    assert.equal(document.body.dataset.theme, 'dark');
    assert.deepEqual(controls.map((c) => [c.getAttribute('aria-pressed'), c.classList.contains('selected')]),
      [['false', false], ['true', true], ['true', true]]);
    assert.equal(storage.items.get('orvane-theme'), 'dark');
    storage.setItem = () => { throw new Error('refused'); };
    pageValue(page, 'applyTheme')('anything');
    assert.equal(document.body.dataset.theme, 'light');
  });

  test('a click inside a theme choice applies it at once; an empty choice does nothing', () => {
    const { document, click, frame } = loadWorkspacePage();
    const button = new FakeElement();
    button.dataset.themeChoice = 'dark';
    const label = new FakeElement();
    button.append(label);
    click(label);
    assert.equal(document.body.dataset.theme, 'dark');
    const empty = new FakeElement();
    empty.dataset.themeChoice = '';
    click(empty);
    click({ nodeType: 3 });
    assert.equal(document.body.dataset.theme, 'dark');
    assert.equal(frame.renders, 0);
  });

  test('themeSwitch draws the two choices with the current one pressed', () => {
    const { page, document } = loadWorkspacePage({ storage: memoryStorage({ 'orvane-theme': 'dark' }) });
    assert.equal(document.body.dataset.theme, 'dark');
    assert.equal(pageText(page, 'themeSwitch()'),
      '<div class="theme-switch" role="group" aria-label="Appearance">'
      + '<button type="button" class="theme-switch-option" data-theme-choice="light" aria-pressed="false" title="Light">'
      + '<svg data-icon="Light"></svg><span>Light</span></button>'
      + '<button type="button" class="theme-switch-option" data-theme-choice="dark" aria-pressed="true" title="Dark">'
      + '<svg data-icon="Dark"></svg><span>Dark</span></button></div>');
  });
});
