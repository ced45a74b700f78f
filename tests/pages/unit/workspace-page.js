'use strict';

// The main page as the document scripts (preferences, workspace-session,
// directory) see it: the few elements they touch, the frame's functions they
// call, a local storage, and optionally a desktop bridge whose load, save and
// authStatus answers the test settles by hand.

const vm = require('node:vm');

const { addFrameMarkup, createPage, pageValue, runScripts } = require('./page-context.js');

// The setters and resets of the scripts that own the state stood in for
// below, each changing that stand-in as its owner changes its own.
const OWNER_STAND_INS = `
  function setWorkspaceOwnerName(name) { workspaceOwnerName = name; }
  function setWorkspaceOwnerPicture(picture) { workspaceOwnerPicture = picture; }
  function forgetAutomaticBackupState() {
    automaticBackupState = null;
    if (restoreBackupDialog.open) restoreBackupDialog.close();
  }
  function forgetCalendarDayPages() { calendarDayPages.clear(); }
  function resetBookingActivity() { activityWeek = 0; activityVisibleStatuses = new Set(activityStatuses); }
  function resetPage() { page = 'Overview'; }
  function resetAppointmentSearch() { query = ''; statusFilter = 'All statuses'; }
  function closeNotificationBar() {
    const bar = document.getElementById('notification-bar');
    bar.open = false;
    bar.hidden = true;
    const list = document.getElementById('notice-list');
    list.replaceChildren();
    delete list.dataset.lastMarkup;
  }
  function resetAppointmentDialog() {
    document.getElementById('modal').close();
    document.getElementById('appointment-form').reset();
    document.getElementById('staff-select').replaceChildren();
    document.getElementById('service-select').replaceChildren();
  }
  function closeSlotDialog() { document.getElementById('slot-dialog').close(); }
  function resetCatalogDialog() { catalogDialog.close(); catalogDialog.replaceChildren(); }
  function closeEmployeeAvailability() { availabilityDialog.close(); }
  function closeRegularCustomerDialogs() { regularCustomerDialog.close(); customerPassDialog.close(); }
  function closeCameraScanner() { cameraScannerDialog.close(); }
  function closeClientHistory() { clientHistoryDialog.close(); }
`;

class FakeElement {
  constructor(id = '') {
    this.id = id;
    this.children = [];
    this.attributes = new Map();
    this.dataset = {};
    this.hidden = false;
    this.open = false;
    this.className = '';
    this.parent = null;
    this.ownText = '';
    const classes = new Set();
    this.classList = {
      contains: (name) => classes.has(name),
      toggle: (name, on) => (on ? classes.add(name) : classes.delete(name)),
    };
  }

  get textContent() { return this.ownText + this.children.map((child) => child.textContent).join(''); }
  set textContent(text) { this.children = []; this.ownText = String(text); }
  append(...children) { for (const child of children) { child.parent = this; this.children.push(child); } }
  replaceChildren(...children) { this.children = []; this.ownText = ''; this.append(...children); }
  setAttribute(name, value) { this.attributes.set(name, String(value)); }
  getAttribute(name) { return this.attributes.get(name) ?? null; }
  removeAttribute(name) { this.attributes.delete(name); }
  close() { this.open = false; }
  reset() { this.wasReset = true; }

  // Only the selector the theme listener asks; any other finds nothing.
  closest(selector) {
    if (!selector.startsWith('[data-theme-choice]')) return null;
    for (let element = this; element; element = element.parent) {
      if (element.dataset.themeChoice) return element;
    }
    return null;
  }
}

const PAGE_ELEMENTS = ['save-status', 'content', 'notification-bar', 'notice-list', 'modal', 'nav',
  'business-label', 'appointment-form', 'staff-select', 'service-select', 'slot-dialog'];

// A promise the test settles: { promise, resolve, reject }.
function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => { resolve = yes; reject = no; });
  return { promise, resolve, reject };
}

// A bridge whose answers are queued by the test: each call returns the
// next deferred of its command and records what it was sent.
function manualDesktop() {
  const calls = { load: [], save: [], authStatus: [] };
  const desktop = {};
  for (const name of Object.keys(calls)) {
    desktop[name] = (...args) => {
      const answer = deferred();
      calls[name].push({ args, ...answer });
      return answer.promise;
    };
  }
  return { desktop, calls };
}

function memoryStorage(entries = {}, { refuse = false } = {}) {
  const items = new Map(Object.entries(entries));
  const guard = () => { if (refuse) throw new Error('storage refused'); };
  return {
    items,
    getItem: (key) => { guard(); return items.has(key) ? items.get(key) : null; },
    setItem: (key, value) => { guard(); items.set(key, String(value)); },
  };
}

// Loads preferences, workspace-session and directory into a fresh page.
// Options: desktop (the bridge), storage (a memoryStorage), prefersDark,
// themeControls (elements already carrying data-theme-choice).
function loadWorkspacePage({ desktop, storage = memoryStorage(), prefersDark = false, themeControls = [] } = {}) {
  const elements = Object.fromEntries(PAGE_ELEMENTS.map((id) => [id, new FakeElement(id)]));
  const listeners = [];
  const frame = {
    renders: 0, toasts: [], loadingShown: 0, alertsCleared: 0, directoryFiltersReset: 0, tourIdentities: [],
    toursStopped: [], backupChecks: 0, clientHistoryResets: 0,
  };
  const document = {
    body: new FakeElement('body'),
    getElementById: (id) => elements[id] ?? null,
    createElement: () => new FakeElement(),
    querySelectorAll: (selector) => (selector === '[data-theme-choice]' ? themeControls : []),
    addEventListener: (type, listener) => listeners.push({ type, listener }),
  };
  const globals = {
    document,
    Element: FakeElement,
    crypto: globalThis.crypto,
    localStorage: storage,
    matchMedia: (query) => ({ matches: prefersDark && query === '(prefers-color-scheme: dark)' }),
    render: () => { frame.renders += 1; },
    showWorkspaceLoading: () => {
      frame.loadingShown += 1;
      elements['save-status'].textContent = 'Opening workspace';
      elements.content.setAttribute('aria-busy', 'true');
    },
    toast: (message) => frame.toasts.push(message),
    clearAppAlerts: () => { frame.alertsCleared += 1; },
    page: 'Appointments',
    calendarDayPages: new Map([['2026-12-14', 2]]),
    catalogDialog: new FakeElement('catalog-dialog'),
    availabilityDialog: new FakeElement('availability-dialog'),
    clientHistoryDialog: new FakeElement('client-history-dialog'),
    resetClientHistory: () => { frame.clientHistoryResets += 1; },
    regularCustomerDialog: new FakeElement('regular-customer-dialog'),
    customerPassDialog: new FakeElement('customer-pass-dialog'),
    cameraScannerDialog: new FakeElement('camera-scanner'),
    resetDirectoryFilters: () => { frame.directoryFiltersReset += 1; },
    automaticBackupState: { lastError: 'from an earlier workspace' },
    restoreBackupDialog: new FakeElement('restore-backup-dialog'),
    checkAutomaticBackups: () => { frame.backupChecks += 1; },
    prepareWorkspaceTour: (identity) => frame.tourIdentities.push(identity),
    stopDashboardTour: (markSeen) => frame.toursStopped.push(markSeen),
    activityStatuses: ['Confirmed', 'Pending'],
    activityVisibleStatuses: new Set(),
    activityWeek: -1,
    query: 'nim',
    statusFilter: 'Pending',
    workspaceOwnerName: 'Workspace owner',
    workspaceOwnerPicture: undefined,
  };
  if (desktop) globals.desktop = desktop;
  const page = addFrameMarkup(createPage(globals));
  pageValue(page, 'globalThis.uiIcon = (name) => html`<svg data-icon="${name}"></svg>`');
  vm.runInContext(OWNER_STAND_INS, page);
  runScripts(page, 'typed-marks.js', 'preferences.js', 'workspace-session.js', 'directory.js');
  const click = (target) => listeners.filter(({ type }) => type === 'click')
    .forEach(({ listener }) => listener({ target }));
  return { page, elements, document, frame, storage, click };
}

// Lets every settled promise run its continuations.
const flush = () => new Promise((resolve) => setImmediate(resolve));

module.exports = { FakeElement, deferred, flush, loadWorkspacePage, manualDesktop, memoryStorage };
