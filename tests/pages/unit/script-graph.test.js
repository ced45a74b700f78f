'use strict';

// The page scripts share one global scope per page, so the graph of their
// top-level names keeps a few rules (ui/README.md): a script's state is
// written by that script alone; every name read is some script's or the
// browser's; what runs while a script loads uses only scripts loaded before
// it; the booking rules read none of the page's changing state; and a script
// declares at its top level only what other scripts use, or state.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { readUiFile, uiFiles } = require('./page-context.js');
const { README_COMMAND, graphOf, pageScripts, readmeSection, scriptGraph, withReadmeSection } =
  require('./script-graph.js');

const BOOKING_RULES = ['model.js', 'service-pricing.js', 'employee-availability.js', 'booking-rules.js'];

// Top-level names no other script uses that are not state: names the tests
// reach by name, and helpers still to be moved into their script's scope.
const KEPT_AT_TOP_LEVEL = {
  'preferences.js': ['applyTheme', 'appearance', 'submittedShopSettings'],
  'overview.js': ['activityStatuses', 'clockHourAngle', 'deskBanner', 'summarizeActivityDays', 'bookingActivity',
    'repaintActivity', 'summarizeBookingPeriod', 'bookingPerformance', 'updateReferenceClock'],
  'motion.js': ['startupShownAt', 'finishEntrances'],
  'customer-details.js': ['customerGenderOptions'],
  'directory.js': ['rolePalette', 'safeRoleColor', 'roleColor', 'roleBadge', 'validEmployeePhoto'],
  'report-pdf.js': ['packageReportPdf'],
  'appointment-wizard.js': ['bookingStatuses', 'showAppointmentStep', 'validateAppointmentSection'],
  'app.js': ['pages', 'WEEK_DAY_PAGE_SIZE', 'calendarDayPages', '$', 'esc', 'updateWorkspaceIdentity', 'appointments',
    'calendar', 'calendarDayCell'],
  'catalog-dialog.js': ['serviceFormRates', 'catalogFormLabels', 'catalogEdit', 'servicePricingFields',
    'serviceFormRate', 'restoreServiceFormRate', 'refreshServicePricing'],
  'regular-customer.js': ['openRegularCustomerConfirmation', 'openCustomerPass'],
  'client-history.js': ['clientVisits', 'matchesClientFilters', 'openClientHistory'],
  'customer-passes.js': ['openCameraScanner', 'stopCustomerCamera'],
  'languages.js': ['interfaceLanguages', 'languageRows', 'localizeInterface', 'setInterfaceDirection'],
  'accessibility.js': ['sidebarShortcuts', 'setInterfaceScale'],
  'booking-upgrades.js': ['openWaitingForm', 'findWaitingSlot', 'bookWaitingEntry'],
  'availability-editor.js': ['openEmployeeAvailability', 'drawAvailabilityEditor', 'readAvailabilityDraft',
    'updateAvailabilityInputs'],
  'automatic-backups.js': ['automaticBackupStatusMarkup', 'paintAutomaticBackups'],
  'reference-ui.js': ['shortcutsDialog'],
  'user-guide.js': ['userGuideTopics'],
  'dashboard-tour.js': ['dashboardTourSteps', 'dashboardTourSeen', 'dashboardTourSeenKey', 'dashboardTourPlacement',
    'startDashboardTour', 'showDashboardTourStep', 'positionDashboardTour'],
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

// Names no other script uses and that are not state (`let`), by script.
function unusedTopLevelNames(graph) {
  const used = new Set(graph.links.map((link) => `${link.to.file} ${link.name}`));
  return Object.fromEntries(graph.scripts.filter((script) => !script.bundled).map((script) => [script.file,
    [...script.declared.keys()].filter((name) => !used.has(`${script.file} ${name}`) && !script.mutable.has(name))])
    .filter(([, names]) => names.length));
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
    { name: 'unused top-level names, state aside', scripts: ['let state = 0;\nconst used = 1, unused = 2;', 'used;'],
      check: unusedTopLevelNames, expected: { 's1.js': ['unused'] } },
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

  test('a top-level name is used by another script, is state, or is kept on purpose', () => {
    assert.deepEqual(unusedTopLevelNames(graph), KEPT_AT_TOP_LEVEL,
      'a name only its own script uses belongs in that script\'s function scope (ui/README.md)');
  });

  test('the README\'s list of which script uses which is up to date', () => {
    const readme = readUiFile('README.md');
    assert.equal(withReadmeSection(readme, readmeSection(graph)), readme, `refresh it with: ${README_COMMAND}`);
  });
});
