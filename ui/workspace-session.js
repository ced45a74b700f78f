'use strict';

// The signed-in workspace's session and its booking document: how the
// document is opened (loadWorkspace), how a changed copy is saved and adopted
// (persist), and what a sign-out clears (endWorkspaceSession).
//
// `workspaceSession` rises at every sign-out; each asynchronous step compares
// it with the number it started under and drops its result when it changed.
// `db` is replaced, never changed in place: only by a load and by a save the
// core accepted.

let workspaceSession = 0;
let workspaceReady = false;
let db = defaults();

// The document as it stands, for the scripts loaded before this one (the
// booking rules read no page state of their own).
function workspaceDocument() {
  return db;
}

const { persist, loadWorkspace, endWorkspaceSession } = (() => {
  const PREVIEW_KEY = 'orvane-bookings';
  const SAVED_TEXT = 'Saved on this device';
  const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);

  function setSaveStatus(text) {
    document.getElementById('save-status').textContent = text;
  }

  // --- Re-applying a change onto a newer document ---------------------------
  // A caller builds `next` from the `db` of its moment (`base`). When another
  // save was adopted meanwhile, the caller's change (base -> next) is applied
  // to the current document instead, so neither change undoes the other.

  function sameValue(a, b) {
    if (a === b) return true;
    if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
    if (Array.isArray(a) !== Array.isArray(b)) return false;
    const keys = Object.keys(a);
    return keys.length === Object.keys(b).length
      && keys.every((key) => Object.hasOwn(b, key) && sameValue(a[key], b[key]));
  }

  const isRecordList = (...lists) => lists.every((list) => Array.isArray(list)
    && list.every((item) => isObject(item) && typeof item.id === 'string'));
  const isTextList = (...lists) => lists.every((list) => Array.isArray(list)
    && list.every((item) => typeof item !== 'object' || item === null));

  function reapply(base, next, current) {
    if (sameValue(base, next)) return current;
    if (isObject(base) && isObject(next) && isObject(current)) return reapplyKeys(base, next, current);
    if (isRecordList(base, next, current)) return reapplyRecords(base, next, current);
    if (isTextList(base, next, current)) return reapplySet(base, next, current);
    if (isSameLengthList(base, next, current)) return reapplyPositions(base, next, current);
    return next;
  }

  // A key the caller left as it was keeps whatever the newer document says,
  // including its absence.
  function reapplyKeys(base, next, current) {
    const merged = { ...current };
    for (const key of new Set([...Object.keys(base), ...Object.keys(next)])) {
      if (!Object.hasOwn(next, key)) delete merged[key];
      else if (Object.hasOwn(base, key) && sameValue(base[key], next[key])) continue;
      else if (!Object.hasOwn(base, key) || !Object.hasOwn(current, key)) merged[key] = next[key];
      else merged[key] = reapply(base[key], next[key], current[key]);
    }
    return merged;
  }

  // Lists of a fixed length without ids (the seven days of opening hours)
  // merge entry by entry.
  const isSameLengthList = (base, next, current) => [next, current].every((list) =>
    Array.isArray(base) && Array.isArray(list) && list.length === base.length);

  function reapplyPositions(base, next, current) {
    return current.map((entry, index) => reapply(base[index], next[index], entry));
  }

  // Records are matched by id. A record the caller changed but that was
  // removed meanwhile stays removed.
  function reapplyRecords(base, next, current) {
    const before = new Map(base.map((record) => [record.id, record]));
    const after = new Map(next.map((record) => [record.id, record]));
    const merged = [];
    for (const record of current) {
      if (!before.has(record.id)) merged.push(after.get(record.id) ?? record);
      else if (after.has(record.id)) merged.push(reapply(before.get(record.id), after.get(record.id), record));
    }
    const present = new Set(current.map((record) => record.id));
    for (const record of next) {
      if (!before.has(record.id) && !present.has(record.id)) merged.push(record);
    }
    return merged;
  }

  function reapplySet(base, next, current) {
    const removed = base.filter((item) => !next.includes(item));
    const added = next.filter((item) => !base.includes(item));
    return [...new Set([...current.filter((item) => !removed.includes(item)), ...added])];
  }

  // --- Saving -----------------------------------------------------------------

  // Saves reach the core one at a time, in the order persist was called.
  let saveQueue = Promise.resolve();

  const sessionHolds = (session) => session === workspaceSession && workspaceReady;

  function store(booking) {
    if (window.desktop) return window.desktop.save(booking);
    localStorage.setItem(PREVIEW_KEY, JSON.stringify(booking));
    return undefined;
  }

  async function saveInTurn(session, base, next, onRefused, recheck) {
    if (!sessionHolds(session)) return false;
    let saving;
    try {
      const reapplied = db !== base;
      saving = reapplied ? reapply(base, next, db) : next;
      // The page's rules passed on the older document; on the newer one the
      // change must pass them again, or it is not stored at all.
      if (reapplied && recheck?.(saving, db)) return false;
      await store(saving);
    } catch (error) {
      // The core's own text stays out of the alert: the owner needs to know
      // only that nothing changed. A dialog that still shows the change may
      // put the reason beside it.
      if (!sessionHolds(session)) return false;
      setSaveStatus('Save failed');
      toast('Could not save. Your changes were not applied.');
      onRefused?.(typeof error?.message === 'string' ? error.message : String(error));
      return false;
    }
    if (!sessionHolds(session)) return false;
    db = saving;
    setSaveStatus(SAVED_TEXT);
    return true;
  }

  // Callers pass a deep copy of `db` with their change; the `db` at the time
  // of the call is the document that change was made to. `onRefused`, when
  // given, receives the core's text of a refusal. `recheck`, when given,
  // holds the page's rules for the change: when the change has to be
  // re-applied onto a newer document it is called with the document as it
  // would be stored and the newer one, and answers '' or the rule's refusal.
  // A refusal stores nothing and raises no alert (the caller shows it as it
  // shows that rule's); the save answers false.
  function persist(next, onRefused, recheck) {
    const session = workspaceSession;
    if (!workspaceReady) return Promise.resolve(false);
    const base = db;
    const turn = saveQueue.then(() => saveInTurn(session, base, next, onRefused, recheck));
    // Whatever befalls one save, the next one still gets its turn.
    saveQueue = turn.catch(() => false);
    return turn;
  }

  // --- Loading ----------------------------------------------------------------

  async function loadDocument() {
    if (window.desktop) return window.desktop.load();
    const saved = localStorage.getItem(PREVIEW_KEY);
    return saved === null ? null : JSON.parse(saved);
  }

  function adoptOwnerStatus(status) {
    const profile = isObject(status?.profile) ? status.profile : {};
    allowWorkspacePasswordChange(status?.canChangePassword === true);
    setWorkspaceOwnerName(typeof profile.ownerName === 'string' && profile.ownerName
      ? profile.ownerName : 'Workspace owner');
    setWorkspaceOwnerPicture(status?.profilePicture || undefined);
  }

  // A new workspace starts with the business and owner given at sign-up.
  function seedFromProfile(booking, profile) {
    if (!isObject(profile)) return;
    for (const field of ['business', 'category', 'phone', 'email']) {
      if (typeof profile[field] === 'string') booking.settings[field] = profile[field];
    }
    if (typeof profile.ownerName === 'string' && profile.ownerName) {
      booking.staff[0].name = profile.ownerName;
    }
  }

  // Every settings field exists afterwards; stored values win, an absent or
  // null one takes its default.
  function mergeSettings(loaded) {
    const settings = shopDefaults();
    if (!isObject(loaded)) return settings;
    for (const [key, value] of Object.entries(loaded)) {
      if (value !== null && value !== undefined) settings[key] = value;
    }
    return settings;
  }

  function showLoadFailure() {
    const panel = document.createElement('div');
    panel.className = 'panel empty load-failure';
    panel.setAttribute('role', 'alert');
    const lines = ['Your saved data could not be loaded. Please restart the app or recover your backup.',
      'No data has been overwritten.'];
    for (const line of lines) {
      const paragraph = document.createElement('p');
      paragraph.textContent = line;
      panel.append(paragraph);
    }
    document.getElementById('content').replaceChildren(panel);
    setSaveStatus('Unable to load data');
  }

  async function openDocument(session) {
    const loaded = await loadDocument();
    if (session !== workspaceSession) return;
    let status = null;
    if (window.desktop) {
      status = await window.desktop.authStatus();
      if (session !== workspaceSession) return;
      adoptOwnerStatus(status);
    }
    const opened = loaded ?? defaults();
    if (loaded == null) seedFromProfile(opened, status?.profile);
    normalizeDirectory(opened);
    opened.settings = mergeSettings(opened.settings);
    closeEmployeeAvailability();
    closeClientHistory();
    resetDirectoryFilters();
    // The tour is remembered per owner; the browser preview has one of its own.
    prepareWorkspaceTour(window.desktop ? status?.profile?.email ?? '' : 'browser-preview');
    db = opened;
    workspaceReady = true;
    setSaveStatus(SAVED_TEXT);
    checkAutomaticBackups();
    render();
  }

  async function loadWorkspace() {
    const session = workspaceSession;
    forgetAutomaticBackupState();
    try {
      showWorkspaceLoading();
      await openDocument(session);
    } catch {
      if (session !== workspaceSession) return;
      // Nothing can be saved until a load succeeds.
      workspaceReady = false;
      showLoadFailure();
    } finally {
      if (session === workspaceSession) document.getElementById('content').removeAttribute('aria-busy');
    }
  }

  // --- Signing out ------------------------------------------------------------

  // Every script that holds something of the workspace forgets it through its
  // own reset; the dialogs close and empty themselves.
  function endWorkspaceSession() {
    clearAppAlerts();
    workspaceSession += 1;
    workspaceReady = false;
    allowWorkspacePasswordChange(false);
    closeNotificationBar();
    forgetCalendarDayPages();
    resetAppointmentDialog();
    closeSlotDialog();
    resetCatalogDialog();
    closeEmployeeAvailability();
    resetClientHistory();
    closeRegularCustomerDialogs();
    closeCameraScanner();
    stopDashboardTour(false);
    resetBookingActivity();
    forgetTypedMarks();
    db = null;
    const content = document.getElementById('content');
    content.replaceChildren();
    content.removeAttribute('aria-busy');
    resetPage();
    document.getElementById('nav').replaceChildren();
    document.getElementById('business-label').textContent = '';
    resetAppointmentSearch();
  }

  return { persist, loadWorkspace, endWorkspaceSession };
})();
