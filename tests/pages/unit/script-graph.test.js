'use strict';

// The page scripts share one global scope per page, so the graph of their
// top-level names keeps a few rules (ui/README.md): a script's state is
// written by that script alone; every name read is some script's or the
// browser's; what runs while a script loads uses only scripts loaded before
// it; the booking rules read none of the page's changing state; and a script
// declares at its top level only what other scripts use, or what it must for
// a reason listed below.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { readRepoFile, readUiFile, uiFiles } = require('./page-context.js');
const { README_COMMAND, graphOf, pageScripts, readmeSection, scriptGraph, withReadmeSection } =
  require('./script-graph.js');

const BOOKING_RULES = ['model.js', 'service-pricing.js', 'employee-availability.js', 'booking-rules.js'];

// The reason a top-level name that no other script reads is kept there:
// another part of its own script shares it (two statements besides the one
// declaring it use it, or a function called on the spot hands it to another
// statement), so no one function scope of the script could hold it.
const SHARED = 'shared within its script';

// Top-level names that no other script reads, each with its reason: SHARED,
// or the test file (under tests/pages/) or benchmark (under bench/) that
// reads it by name. A unit suite calls a script's pure rules in its vm
// context; a browser suite or a benchmark reads or sets the page's state, or
// calls a script's function, from the page.
const KEPT_AT_TOP_LEVEL = {
  'preferences.js': {
    applyTheme: 'access-screens.test.mjs',
    settingsSection: 'settings.test.mjs',
    submittedShopSettings: 'unit/shop-settings.test.js',
  },
  'overview.js': {
    activityStatuses: SHARED,
    activityVisibleStatuses: 'unit/overview.test.js',
    activityWeek: 'overview.test.mjs',
    performancePeriod: 'bench/pages/workloads/overview.mjs',
    clockHourAngle: 'unit/overview.test.js',
    summarizeActivityDays: 'unit/overview.test.js',
    bookingActivity: 'unit/overview.test.js',
    summarizeBookingPeriod: 'unit/overview.test.js',
  },
  'motion.js': {
    startupShownAt: 'unit/motion-startup.test.js',
    startupFinished: 'guided-tour.test.mjs',
    finishEntrances: 'workspace-frame.test.mjs',
  },
  'directory.js': {
    employeeNameFilter: 'bench/pages/workloads/employee-photo.mjs',
    employeeRoleFilter: 'employees.test.mjs',
    safeRoleColor: 'unit/team.test.js',
    roleColor: 'unit/team.test.js',
    validEmployeePhoto: 'unit/team.test.js',
  },
  'reports.js': {
    reportPeriod: 'bench/report/report_bench.mjs',
    reportMonth: 'bench/report/report_bench.mjs',
    reportYear: 'bench/report/report_bench.mjs',
  },
  'report-pdf.js': {
    packageReportPdf: 'unit/reports.test.js',
  },
  'appointment-wizard.js': {
    appointmentStep: 'pass-scanning.test.mjs',
    showAppointmentStep: 'hostile-document.test.mjs',
  },
  'app.js': {
    pages: 'unit/workspace-helpers.test.js',
    query: SHARED,
    statusFilter: SHARED,
    workspaceOwnerName: SHARED,
    workspaceOwnerPicture: SHARED,
    calendarView: 'calendar-views.test.mjs',
    calendarAnchor: 'calendar-views.test.mjs',
    calendarEmployee: 'calendar-views.test.mjs',
    calendarStatus: 'bench/pages/workloads/calendar.mjs',
    calendarDayPages: SHARED,
    esc: 'unit/html-template.test.js',
    appointments: SHARED,
    calendar: SHARED,
  },
  'catalog-dialog.js': {
    catalogEdit: 'services.test.mjs',
    serviceFormRate: 'services.test.mjs',
  },
  'regular-customer.js': {
    promotionSession: 'customer-pass.test.mjs',
    regularCustomerDialog: 'customer-pass.test.mjs',
    customerPassDialog: 'customer-pass.test.mjs',
    openRegularCustomerConfirmation: 'customer-pass.test.mjs',
    openCustomerPass: 'customer-pass.test.mjs',
  },
  'client-history.js': {
    clientNameFilter: 'bench/pages/workloads/clients.mjs',
    clientDateFrom: 'clients.test.mjs',
    clientDateTo: 'clients.test.mjs',
    clientServiceFilter: 'clients.test.mjs',
    clientHistoryDialog: 'clients.test.mjs',
    clientVisits: 'unit/client-history.test.js',
    matchesClientFilters: 'unit/client-history.test.js',
  },
  'customer-passes.js': {
    cameraTimer: 'pass-scanning.test.mjs',
    cameraScannerDialog: 'pass-scanning.test.mjs',
  },
  'languages.js': {
    interfaceLanguages: 'unit/languages.test.js',
    languageRows: 'localisation.test.mjs',
    interfaceDirection: 'localisation.test.mjs',
    localizeInterface: 'unit/languages.test.js',
    setInterfaceDirection: 'text-size-and-shortcuts.test.mjs',
  },
  'accessibility.js': {
    interfaceScale: 'text-size-and-shortcuts.test.mjs',
    shortcutsEnabled: 'unit/accessibility.test.js',
    setInterfaceScale: 'text-size-and-shortcuts.test.mjs',
  },
  'booking-upgrades.js': {
    offeredSlots: 'waiting-list.test.mjs',
    findWaitingSlot: 'bench/pages/workloads/waiting-list.mjs',
  },
  'availability-editor.js': {
    availabilityEmployeeId: 'availability.test.mjs',
    availabilityDraft: 'availability.test.mjs',
    availabilityDialog: 'availability.test.mjs',
    openEmployeeAvailability: 'availability.test.mjs',
    drawAvailabilityEditor: 'availability.test.mjs',
  },
  'automatic-backups.js': {
    automaticBackupStatusMarkup: 'unit/automatic-backups.test.js',
  },
  'user-guide.js': {
    userGuideTopics: 'unit/user-guide.test.js',
  },
  'dashboard-tour.js': {
    dashboardTourIndex: 'guided-tour.test.mjs',
    dashboardTourSeenKey: 'unit/dashboard-tour.test.js',
    dashboardTourPlacement: 'unit/dashboard-tour.test.js',
  },
};

const where = (link) => `${link.from.file}:${link.line} ${link.name}`;

function crossWrites(graph) {
  return graph.links.filter((link) => link.write).map((link) => `${where(link)} (${link.to.file}'s)`);
}

function undeclaredReads(graph) {
  return graph.undeclared.map((reference) => `${reference.from.file}:${reference.line} ${reference.name}`);
}

function lateLinksAtLoad(graph) {
  return graph.links.filter((link) => link.later && link.atLoad).map((link) => `${where(link)} (${link.to.file})`);
}

function ruleStateReads(graph) {
  return graph.links.filter((link) => BOOKING_RULES.includes(link.from.file) && link.to.mutable.has(link.name))
    .map((link) => `${where(link)} (${link.to.file})`);
}

// Top-level names no other script uses, by script.
function unusedTopLevelNames(graph) {
  const used = new Set(graph.links.map((link) => `${link.to.file} ${link.name}`));
  return Object.fromEntries(graph.scripts.filter((script) => !script.bundled).map((script) => [script.file,
    [...script.declared.keys()].filter((name) => !used.has(`${script.file} ${name}`))])
    .filter(([, names]) => names.length));
}

// Kept names whose reason does not hold: not shared within the script, or
// not named by the test file given.
function unfoundedReasons(graph, kept, readTest) {
  const scripts = new Map(graph.scripts.map((script) => [script.file, script]));
  return Object.entries(kept).flatMap(([file, names]) => Object.entries(names).filter(([name, reason]) => {
    if (reason === SHARED) return !scripts.get(file)?.sharedWithin.has(name);
    return !new RegExp(`(^|[^\\w$.])${name.replace(/\$/g, '\\$')}([^\\w$]|$)`, 'm').test(readTest(reason));
  }).map(([name, reason]) => `${file} ${name}: ${reason}`));
}

describe('the graph found in a page', () => {
  const page = (...sources) => graphOf([{ page: 'test.html',
    scripts: sources.map((source, index) => ({ file: `s${index + 1}.js`, source })) }]);
  const cases = [
    { name: 'a write to another script\'s variable', scripts: ['let a = 1;', 'function f() { a = 2; }'],
      check: crossWrites, expected: ['s2.js:1 a (s1.js\'s)'] },
    { name: 'a window property an earlier script set', scripts: ['window.api = {};', 'window.api = null;'],
      check: crossWrites, expected: ['s2.js:1 window.api (s1.js\'s)'] },
    { name: 'a script writes its own variable freely', scripts: ['let a = 1; function f() { a = 2; }', 'a;'],
      check: crossWrites, expected: [] },
    { name: 'a name no script declares', scripts: ['(() => { missing(); document.title; })();'],
      check: undeclaredReads, expected: ['s1.js:1 missing'] },
    { name: 'load-time code, an IIFE\'s included, may not use a later script', scripts: [
      'const x = b;\n(() => { b(); })();\nfunction f() { b(); }\ndocument.addEventListener("x", () => b());',
      'function b() {}'], check: lateLinksAtLoad, expected: ['s1.js:1 b (s2.js)', 's1.js:2 b (s2.js)'] },
    { name: 'a window property is declared and read by name', scripts: ['window.api = {};',
      'function f() { window.api.go(); }'], check: (graph) => graph.links.map(where), expected: ['s2.js:1 window.api'] },
    { name: 'a local of the same name is no link', scripts: ['let a = 1;', '(() => { let a = 2; a = 3; })();'],
      check: (graph) => graph.links.map(where), expected: [] },
    { name: 'unused top-level names, state included', scripts: ['let state = 0;\nconst used = 1, unused = 2;', 'used;'],
      check: unusedTopLevelNames, expected: { 's1.js': ['state', 'unused'] } },
    { name: 'a name shared within its script, and one a single function scope could hold', scripts: [[
      'let shared = 0;\nlet movable = 0;\nfunction reset() { shared = 0; }',
      'const { get } = (() => { const get = () => shared + movable; return { get }; })();',
      'const { handed } = (() => ({ handed: 1 }))();\n(() => handed)();'].join('\n')],
    check: (graph) => [...graph.scripts[0].sharedWithin], expected: ['shared', 'handed'] },
    { name: 'a kept name\'s reason must hold', scripts: ['let shared = 0;\nlet alone = 0;\nlet tested = 0;\n'
      + 'function a() { shared; }\nfunction b() { shared; alone; }'],
    check: (graph) => unfoundedReasons(graph, { 's1.js': { shared: SHARED, alone: SHARED, tested: 'x.test.mjs' } },
      () => 'await page.evaluate(() => tested);'), expected: ['s1.js alone: shared within its script'] },
  ];
  for (const { name, scripts, check, expected } of cases) {
    test(name, () => assert.deepEqual(check(page(...scripts)), expected));
  }
});

describe('the page scripts', () => {
  const graph = scriptGraph();

  test('every script of ui/ is loaded by a page', () => {
    const loaded = new Set(['index.html', 'splash.html'].flatMap(pageScripts));
    assert.deepEqual(uiFiles().filter((file) => file.endsWith('.js') && !loaded.has(file)), []);
  });

  const rules = [
    { name: 'no script writes another script\'s top-level variable', found: crossWrites },
    { name: 'every name a script reads is declared by a script or the browser', found: undeclaredReads },
    { name: 'code that runs while a script loads uses no script loaded later', found: lateLinksAtLoad },
    { name: 'the booking rules read none of the page\'s state: their callers pass it', found: ruleStateReads },
  ];
  for (const { name, found } of rules) {
    test(name, () => assert.deepEqual(found(graph), []));
  }

  test('a top-level name is used by another script, or kept with its reason', () => {
    const kept = Object.fromEntries(Object.entries(KEPT_AT_TOP_LEVEL)
      .map(([file, names]) => [file, Object.keys(names)]));
    assert.deepEqual(unusedTopLevelNames(graph), kept,
      'a name only its own script uses belongs in that script\'s function scope (ui/README.md)');
  });

  test('each kept name\'s reason holds', () => {
    const read = (file) => readRepoFile(file.startsWith('bench/') ? file : `tests/pages/${file}`);
    assert.deepEqual(unfoundedReasons(graph, KEPT_AT_TOP_LEVEL, read), []);
  });

  test('the README\'s list of which script uses which is up to date', () => {
    const readme = readUiFile('README.md');
    assert.equal(withReadmeSection(readme, readmeSection(graph)), readme, `refresh it with: ${README_COMMAND}`);
  });
});
