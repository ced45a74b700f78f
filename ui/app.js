'use strict';

// The workspace frame: the page table, the render cycle that rebuilds the
// whole visible page from `db` after every change around the control the
// owner is in (keyed-redraw.js), navigation, the shared
// markup helpers, the notification bar and the owner's identity in the frame.
// Everything from the document or the owner goes into markup through `html`.

const pages = ['Overview', 'Appointments', 'Calendar', 'Clients', 'Services', 'Employees', 'Waiting list', 'Reports', 'Settings'];
let page = 'Overview';
let query = '';
let statusFilter = 'All statuses';
let appointmentDateFrom = '';
let appointmentDateTo = '';
let workspaceOwnerName = 'Workspace owner';
let workspaceOwnerPicture;

// Sign-out returns the frame to the Overview and clears the search and status
// filter; the date range stays (navigating clears it).
function resetPage() {
  page = 'Overview';
}

function resetAppointmentSearch() {
  query = '';
  statusFilter = 'All statuses';
}

function setAppointmentDateRange(from, to) {
  appointmentDateFrom = from;
  appointmentDateTo = to;
}

function clearAppointmentFilters() {
  setAppointmentDateRange('', '');
  resetAppointmentSearch();
}

function setWorkspaceOwnerName(name) {
  workspaceOwnerName = name;
}

function setWorkspaceOwnerPicture(picture) {
  workspaceOwnerPicture = picture;
}

// The calendar's view, anchor and filters outlive page changes and sign-outs;
// only the week view's day pages are forgotten.
let calendarView = 'week';
let calendarAnchor = dateKey();
let calendarEmployee = '';
let calendarStatus = '';
const calendarDayPages = new Map();

function forgetCalendarDayPages() {
  calendarDayPages.clear();
}

const esc = (() => {
  const REFERENCES = { '&': 'amp', '<': 'lt', '>': 'gt', '"': 'quot', "'": '#39' };
  return (value) => String(value ?? '').replace(/[&<>"']/g, (character) => `&${REFERENCES[character]};`);
})();

// The one way page markup is built: html`...` escapes every interpolated value
// as `esc` does, except markup made by `html` itself, which goes in as it is;
// an array goes in as its items, each by the same rule. `putMarkup` is the
// page's one markup sink, and takes only what `html` made.
const { html, putMarkup } = (() => {
  // The mark of html's results stays in here: a result is a frozen object
  // with no prototype, so nothing reached through it can mark other text.
  const made = new WeakSet();

  const markupOf = (text) => {
    const markup = Object.freeze(Object.assign(Object.create(null), { toString: () => text }));
    made.add(markup);
    return markup;
  };

  const piece = (value) => {
    if (made.has(value)) return String(value);
    if (Array.isArray(value)) return value.map(piece).join('');
    return esc(value);
  };

  // The strings JavaScript hands a tag: a frozen array with its frozen raw
  // twin. A plain array of text passed to html by a call is not taken.
  const isTemplate = (strings) => Array.isArray(strings) && Object.isFrozen(strings)
    && Array.isArray(strings.raw) && Object.isFrozen(strings.raw) && strings.raw.length === strings.length;

  const html = (strings, ...values) => {
    if (!isTemplate(strings)) throw new TypeError('html is used only as the tag of a template');
    return markupOf(values.reduce((text, value, index) => text + piece(value) + strings[index + 1], strings[0]));
  };

  // Puts `markup` into the page: 'inside' `element` in place of its children,
  // 'instead' of the element, or at one of insertAdjacentHTML's positions.
  // 'inside' and 'instead' are a keyed morph (keyed-redraw.js), so the
  // owner's control stays the same element; an empty element, a `fresh` page
  // (another page, which keeps nothing of the last) and markup of other than
  // one root put 'instead' take the markup whole. `organize`, when given,
  // arranges the drawn markup before it reaches the page.
  function putMarkup(element, markup, where = 'inside', { fresh = false, organize = null } = {}) {
    if (!made.has(markup)) throw new TypeError('Only markup made by html reaches the page');
    if (where !== 'inside' && where !== 'instead') {
      element.insertAdjacentHTML(where, markup);
      return;
    }
    // An empty element has nothing to keep.
    if (where === 'inside' && !element.firstChild && !organize) {
      element.innerHTML = markup;
      return;
    }
    const drawn = document.createElement('template');
    drawn.innerHTML = markup;
    organize?.(drawn.content);
    if (!fresh) morphInto(element, drawn.content, where);
    else if (where === 'inside') keepingPlace(() => element.replaceChildren(drawn.content), { fresh });
    else keepingPlace(() => element.replaceWith(drawn.content), { fresh });
  }

  return { html, putMarkup };
})();

// The first character of each of the first two space-separated pieces.
function initials(name) {
  return String(name ?? '').split(' ').slice(0, 2).map((piece) => [...piece][0] ?? '').join('');
}

function staffName(id) {
  return db.staff.find((employee) => employee.id === id)?.name ?? 'Unknown';
}

function active(booking) {
  return booking.status !== 'Cancelled' && booking.status !== 'No-show';
}

// Date then time, in the locale's text order. Each key is built once and one
// collator compares them: the list page sorts the whole document on every
// keystroke of its search. Two well-formed keys (digits and separators in the
// same places) order digit by digit in every locale, so they are compared as
// plain text, which is ten times faster than the collator.
const sorted = (() => {
  const collator = new Intl.Collator();
  const WELL_FORMED = /^\d{4}-\d{2}-\d{2}\d{2}:\d{2}$/;
  const compare = (a, b) => {
    if (!a.plain || !b.plain) return collator.compare(a.key, b.key);
    return a.key < b.key ? -1 : Number(a.key > b.key);
  };
  return (list) => list.map((item) => {
    const key = `${item.date}${item.time}`;
    return { key, plain: WELL_FORMED.test(key), item };
  }).sort(compare).map(({ item }) => item);
})();

function badge(status) {
  return html`<span class="badge ${String(status ?? '').toLowerCase()}">${status}</span>`;
}

// The page head. Name and subtitle are plain text; `actions` is the page's
// own html markup.
function title(name, sub, actions = '') {
  return html`<div class="page-title">
      <div class="page-title-text">
        <p class="eyebrow">ORVANE\u00a0/\u00a0WORKSPACE</p>
        <h1>${name}</h1>
        <p class="page-subtitle">${sub}</p>
      </div>
      <div class="page-actions">${actions}</div>
    </div>`;
}

const newButton = html`<button type="button" class="button primary" data-action="new">＋ New appointment</button>`;

function toast(message, kind) {
  showAppAlert(message, kind);
}

// A dialog of the workspace, made once and appended to the page: its id,
// classes, attributes, and markup of the calling script's own.
function pageDialog(id, className, attributes = {}, markup = html``) {
  const dialog = document.createElement('dialog');
  dialog.id = id;
  dialog.className = className;
  for (const [name, value] of Object.entries(attributes)) dialog.setAttribute(name, value);
  putMarkup(dialog, markup);
  document.body.append(dialog);
  return dialog;
}

// The browser preview has no save dialog: a file is downloaded instead. The
// temporary address outlives the click by a second, then is released.
function downloadFile(blob, fileName) {
  const address = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = address;
  link.download = fileName;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), 1000);
}

const { render, navigate, renderAccountAvatar, updateNotificationBar, closeNotificationBar } = (() => {
  function $(selector) {
    const element = document.querySelector(selector);
    if (!element) throw new Error(`Element not found: ${selector}`);
    return element;
  }

  const UPCOMING_WINDOW_MS = 60 * 60 * 1000;
  const PHOTO_HOST = 'googleusercontent.com';
  const DATA_PHOTO = /^data:image\/(?:jpeg|png|webp|gif);base64,[a-z0-9+/]+={0,2}$/i;

  const PAGE_TABLE = {
    Overview: () => overview(),
    Reports: () => reportsPage(),
    Settings: () => shopSettings(),
    Clients: () => clients(),
    Services: () => services(),
    Employees: () => team(),
    Appointments: () => appointments(),
    Calendar: () => calendar(),
    'Waiting list': () => waitingListPage(),
  };

  function pageMarkup() {
    return (Object.hasOwn(PAGE_TABLE, page) ? PAGE_TABLE[page] : PAGE_TABLE.Overview)();
  }

  function navMarkup() {
    return html`${pages.map((name) => {
      const current = name === page;
      return html`<button type="button" class="nav-button${current ? ' active' : ''}" data-page="${name}"${current ? html` aria-current="page"` : ''} ${sidebarShortcutAttributes(name)}>${uiIcon(name)}<span class="sidebar-label">${name}</span></button>`;
    })}`;
  }

  // On narrow windows the page list is one sideways-scrolling row; the
  // current page's button is kept in sight there.
  function keepActivePageInSight(nav) {
    const current = nav.querySelector('.active');
    if (!current || nav.scrollWidth <= nav.clientWidth) return;
    const start = current.offsetLeft;
    const end = start + current.offsetWidth;
    if (start >= nav.scrollLeft && end <= nav.scrollLeft + nav.clientWidth) return;
    nav.scrollLeft = start - (nav.clientWidth - current.offsetWidth) / 2;
  }

  // Arranges the drawn page before it reaches the screen.
  function organizePage(drawn, keptInDialog) {
    if (page === 'Services' || page === 'Employees') organizeCatalogForms(drawn, keptInDialog);
    if (page === 'Settings') organizeSettings(drawn);
  }

  // --- Drawing ----------------------------------------------------------------

  // The page the content shows, drawn last.
  let drawnPage = null;

  // The whole frame drawn again, as one keyed morph around the owner's place.
  // A form the catalogue dialog shows with changes the owner has not saved
  // stays open as it is. Another page keeps nothing of the last: the owner
  // who was in the old page's content goes to the new page's heading.
  function draw() {
    const content = $('#content');
    const keptInDialog = catalogFormToKeep();
    const catalogPage = page === 'Services' || page === 'Employees';
    if (catalogDialog.open && !(keptInDialog && catalogPage)) catalogDialog.close();
    const pageChanged = page !== drawnPage;
    drawnPage = page;
    const nav = $('#nav');
    keepingPlace(() => {
      refreshToday();
      updateNotificationBar();
      $('#business-label').textContent = db.settings.business;
      updateWorkspaceIdentity();
      $('#page-label').textContent = page;
      putMarkup(nav, navMarkup());
      updateSidebarShortcutHints();
      putMarkup(content, pageMarkup(), 'inside',
        { fresh: pageChanged, organize: (drawn) => organizePage(drawn, keptInDialog) });
      content.removeAttribute('aria-busy');
      paintRoleColors(content);
      paginateTables(content);
      if (page === 'Services') paginateServiceCards(content);
      if (page === 'Overview') paginateOverviewEmployees(content);
    });
    revealPage();
    // Last, once the page is built: its measuring lays the page out, which
    // earlier would lay out the old page only for the frame to do it again.
    keepActivePageInSight(nav);
    scheduleDashboardTourPosition();
  }

  // The frame drawn again, after a save or any other change; what the owner
  // is typing is kept as every redraw keeps it.
  function render() {
    draw();
  }

  // The page already shown is drawn afresh as after a save: what the owner
  // has typed and not saved stays.
  function navigate(name) {
    if (!workspaceReady) return;
    page = name === 'Team' ? 'Employees' : name;
    clearAppointmentFilters();
    draw();
    window.scrollTo({ top: 0, left: 0, behavior: 'instant' });
  }

  function showPendingBookings() {
    if (!workspaceReady) return;
    page = 'Appointments';
    clearAppointmentFilters();
    statusFilter = 'Pending';
    render();
  }

  // Owner identity

  // The photo address an avatar may load, or '' for none: a base64 image
  // carried in the address, or an https address on the identity provider's
  // photo host without credentials or a port.
  function accountPhoto(picture) {
    const text = String(picture ?? '');
    if (DATA_PHOTO.test(text)) return text;
    let address;
    try {
      address = new URL(text);
    } catch {
      return '';
    }
    const onPhotoHost = address.hostname === PHOTO_HOST || address.hostname.endsWith(`.${PHOTO_HOST}`);
    const plain = !address.username && !address.password && !address.port;
    return address.protocol === 'https:' && plain && onPhotoHost ? address.href : '';
  }

  function renderAccountAvatar(avatar, name, picture) {
    const fallback = initials(name);
    const photo = accountPhoto(picture);
    if (avatar.dataset.accountPhoto === photo && avatar.dataset.accountInitials === fallback) return;
    avatar.dataset.accountPhoto = photo;
    avatar.dataset.accountInitials = fallback;
    avatar.textContent = fallback;
    if (!photo) return;
    const image = document.createElement('img');
    image.className = 'account-avatar-photo';
    image.alt = '';
    image.referrerPolicy = 'no-referrer';
    image.hidden = true;
    image.addEventListener('load', () => {
      if (image.parentElement !== avatar) return;
      avatar.replaceChildren(image);
      image.hidden = false;
    });
    image.addEventListener('error', () => image.remove());
    avatar.append(image);
    image.src = photo;
  }

  function updateWorkspaceIdentity() {
    const ownerName = $('#workspace-owner-name');
    ownerName.textContent = workspaceOwnerName;
    ownerName.title = workspaceOwnerName;
    for (const avatar of document.querySelectorAll('.profile .avatar, .header-right > .avatar')) {
      renderAccountAvatar(avatar, workspaceOwnerName, workspaceOwnerPicture);
    }
    $('.workspace-icon').textContent = [...initials(db.settings.business)].slice(0, 2).join('');
  }

  // Notification bar

  // A booking's start as a local moment, or NaN when its date or time is
  // not well formed.
  function startOf(booking) {
    const date = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(booking.date ?? ''));
    const time = /^(\d{2}):(\d{2})$/.exec(String(booking.time ?? ''));
    if (!date || !time) return NaN;
    return new Date(Number(date[1]), Number(date[2]) - 1, Number(date[3]), Number(time[1]), Number(time[2])).getTime();
  }

  // Bookings start on whole minutes, so the window does too: a 09:30 visit
  // is still listed during the minute 09:30.
  // Only the dates the window touches are read as moments: every render
  // runs this over the whole document.
  function upcomingVisits() {
    const now = Math.floor(Date.now() / 60000) * 60000;
    const dates = new Set([dateKey(new Date(now)), dateKey(new Date(now + UPCOMING_WINDOW_MS))]);
    return sorted(db.appointments.filter((booking) => {
      if (booking.status !== 'Pending' && booking.status !== 'Confirmed') return false;
      if (!dates.has(booking.date)) return false;
      const start = startOf(booking);
      return start >= now && start <= now + UPCOMING_WINDOW_MS;
    }));
  }

  function noticeItem(key, icon, message, button = '') {
    return html`<li class="notice-item" data-key="notice:${key}"><span class="notice-item-icon">${uiIcon(icon)}</span><span class="notice-text">${message}</span>${button}</li>`;
  }

  // At sign-out: the bar closes and forgets what it showed.
  function closeNotificationBar() {
    const bar = $('#notification-bar');
    bar.open = false;
    bar.hidden = true;
    const list = $('#notice-list');
    list.replaceChildren();
    delete list.dataset.lastMarkup;
  }

  function updateNotificationBar() {
    if (!workspaceReady) return;
    const upcoming = upcomingVisits();
    const pending = db.appointments.filter((booking) => booking.status === 'Pending').length;
    const items = upcoming.map((booking) =>
      noticeItem(`appointment:${booking.id}`, 'Clock', `${booking.time} · ${booking.client} — ${booking.service}`,
        html`<button type="button" class="text-button" data-edit="${booking.id}">View booking ↗</button>`));
    const backupTrouble = Boolean(automaticBackupState?.lastError);
    if (backupTrouble) {
      items.push(noticeItem('backup', 'Device',
        'Automatic backup needs attention. Your saved bookings are still available.',
        html`<button type="button" class="text-button" data-open-backup-settings>Check backups ↗</button>`));
    }
    if (pending) {
      items.push(noticeItem('pending', 'Appointments',
        `${pending} ${pending === 1 ? 'booking' : 'bookings'} awaiting confirmation.`,
        html`<button type="button" class="text-button" data-action="pending">Review ↗</button>`));
    }
    let summary = pending ? `${pending} awaiting confirmation` : 'All caught up';
    if (upcoming.length) summary = `Next appointment at ${upcoming[0].time}`;
    if (backupTrouble) summary = 'Backup needs attention';

    const bar = $('#notification-bar');
    bar.hidden = false;
    $('#notice-count').textContent = String(items.length);
    $('#notice-summary').textContent = summary;
    const list = $('#notice-list');
    const markup = items.length ? html`${items}`
      : html`<li class="notice-item notice-empty">No pending confirmations and no visits in the next hour.</li>`;
    if (list.dataset.lastMarkup === String(markup)) return;
    putMarkup(list, markup);
    list.dataset.lastMarkup = String(markup);
  }

  // One listener for the whole document: markup rebuilt by a render needs no
  // new bindings.
  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    const target = event.target;
    if (target.closest('#notice-list button')) $('#notification-bar').open = false;
    const pageLink = target.closest('[data-page]');
    if (pageLink) {
      event.preventDefault();
      navigate(pageLink.dataset.page);
    }
    const edit = target.closest('[data-edit]');
    if (edit) openAppointment(edit.dataset.edit);
    const bookClient = target.closest('[data-book-client]');
    if (bookClient) openAppointment('', bookClient.dataset.bookClient);
    const action = target.closest('[data-action]')?.dataset.action;
    if (action === 'new') openAppointment();
    else if (action === 'calendar') navigate('Calendar');
    else if (action === 'appointments') navigate('Appointments');
    else if (action === 'team') navigate('Team');
    else if (action === 'pending') showPendingBookings();
    else if (action === 'cancel-catalog' && catalogDialog.open) catalogDialog.close();
  });

  // A save begins: what the owner changes from here on stays theirs.
  document.addEventListener('submit', (event) => {
    if (event.target instanceof HTMLFormElement) saveBegins(event.target);
  }, true);

  $('#settings-shortcut').addEventListener('click', () => navigate('Settings'));
  putMarkup($('#notice-icon'), uiIcon('Bell'));
  putMarkup($('.sidebar-signout'), uiIcon('Sign out'));

  return { render, navigate, renderAccountAvatar, updateNotificationBar, closeNotificationBar };
})();

// The Appointments page: every booking, oldest first, narrowed by the search,
// the status filter and the date range (whose events live in
// appointment-date-filters.js), and the appointment table that the Overview
// and the calendar's day view share.
const { appointments, rows } = (() => {
  const ALL_STATUSES = 'All statuses';
  const STATUS_CHOICES = [ALL_STATUSES, 'Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show'];

  // The row the owner is on stays listed while they are on it.
  function listed(booking, needle, ownersRow) {
    if (`appointment:${booking.id}` === ownersRow) return true;
    if (statusFilter !== ALL_STATUSES && booking.status !== statusFilter) return false;
    const date = String(booking.date ?? '');
    if (appointmentDateFrom && date < appointmentDateFrom) return false;
    if (appointmentDateTo && date > appointmentDateTo) return false;
    return `${booking.client ?? ''} ${booking.service ?? ''} ${booking.contact ?? ''}`.toLowerCase().includes(needle);
  }

  function rangeSuffix() {
    if (!appointmentDateFrom && !appointmentDateTo) return '';
    return ` · ${appointmentDateFrom || 'Any start date'} → ${appointmentDateTo || 'Any end date'}`;
  }

  function filterPanel(shown, total) {
    const options = STATUS_CHOICES.map((status) =>
      html`<option${status === statusFilter ? ' selected' : ''}>${status}</option>`);
    return html`<section class="panel appointment-filters">
        <div class="appointment-filter-row">
          <input id="search" class="appointment-search" type="search" value="${query}" placeholder="Search client, service, or contact…" aria-label="Search appointments" autocomplete="off">
          <label class="appointment-filter-field">Filter status<select id="status-filter">${options}</select></label>
        </div>
        <div class="appointment-date-row">
          <label class="appointment-filter-field">From date<input id="appointment-date-from" type="date" value="${appointmentDateFrom}"></label>
          <label class="appointment-filter-field">To date<input id="appointment-date-to" type="date" value="${appointmentDateTo}"></label>
          <div class="appointment-date-actions">
            <button type="button" class="button secondary" data-appointment-today>Today</button>
            <button type="button" class="text-button" data-clear-appointment-filters>Clear filters</button>
          </div>
        </div>
        <p class="appointment-filter-help">Select the same date in both calendars for one day, or choose a date range. Leave a date blank for an open range.</p>
        <p class="appointment-count" role="status">${shown} of ${total} appointments${rangeSuffix()}</p>
      </section>`;
  }

  function appointments() {
    const needle = query.toLowerCase();
    const ownersRow = ownerRecordKey();
    const list = sorted(db.appointments.filter((booking) => listed(booking, needle, ownersRow)));
    const table = list.length ? rows(list)
      : html`<p class="appointment-no-match">No appointments match these filters. Change the dates or clear your filters.</p>`;
    return html`${title('Appointments', 'Manage bookings, record deposits, and keep the day moving.', newButton)}
      ${filterPanel(list.length, db.appointments.length)}
      <section class="panel appointment-list">${table}</section>`;
  }

  function rowCells(booking) {
    return html`<td><div class="appointment-client"><span class="appointment-initials" aria-hidden="true">${initials(booking.client)}</span><span><strong>${booking.client}</strong><small>${booking.service}</small></span></div></td>
        <td><strong>${booking.time}</strong><small>${booking.date} · ${booking.duration} min</small></td>
        <td>${staffName(booking.staff)}</td>
        <td>${appointmentStatusControl(booking)}</td>
        <td class="appointment-edit"><button type="button" class="text-button" data-edit="${booking.id}">Edit ↗</button></td>`;
  }

  // `id` names the table, the same in every redraw, so that a redraw finds
  // it again.
  function rows(list, id = 'appointment-table') {
    if (!list.length) {
      return html`<div class="appointment-empty">
          <span class="empty-page-icon">${uiIcon('Appointments')}</span>
          <p>No appointments scheduled</p>
          <button type="button" class="text-button" data-action="new">Create an appointment ↗</button>
        </div>`;
    }
    return html`<div class="table-wrap"><table class="appointment-table" id="${id}">
        <thead><tr><th scope="col">CLIENT / SERVICE</th><th scope="col">DATE &amp; TIME</th><th scope="col">TEAM MEMBER</th><th scope="col">STATUS</th><th scope="col" aria-label="Actions"></th></tr></thead>
        <tbody>${lazyTableRows(id, list, rowCells, (booking) => `appointment:${booking.id}`)}</tbody>
      </table></div>`;
  }

  // The page is drawn again on every keystroke of the search.
  document.addEventListener('input', (event) => {
    const field = event.target;
    if (!(field instanceof HTMLInputElement) || field.id !== 'search') return;
    query = field.value;
    render();
  });

  document.addEventListener('change', (event) => {
    const select = event.target;
    if (!(select instanceof HTMLSelectElement) || select.id !== 'status-filter') return;
    statusFilter = select.value;
    render();
  });

  return { appointments, rows };
})();

// The Calendar page: one day, a Monday-to-Sunday week, a month or a year of
// bookings, filtered by employee and status. Each render groups the view's
// bookings by date once; the day cells read that grouping, never the whole
// document. Dates are handled at local noon, so a change of the clocks never
// moves a day.
const { calendar } = (() => {
  const WEEK_DAY_PAGE_SIZE = 5;

  const VIEWS = [['day', 'Day'], ['week', 'Week'], ['month', 'Month'], ['year', 'Year']];
  const STATUSES = ['Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show'];
  const COMPACT_CARDS = 2;

  // The selected bookings of one date range, by date; a day's list is put in
  // time order the first time it is read.
  let grouping = null;

  function groupingHolds(first, last) {
    const current = grouping;
    return Boolean(current) && current.appointments === db.appointments && current.employee === calendarEmployee
      && current.status === calendarStatus && current.ownersCard === ownerRecordKey()
      && current.first <= first && last <= current.last;
  }

  // The card the owner is on stays in its day while they are on it, whatever
  // the employee and status filters now say of its booking.
  function bookingsBetween(first, last) {
    if (groupingHolds(first, last) && grouping.first === first && grouping.last === last) return grouping;
    const byDate = new Map();
    const ownersCard = ownerRecordKey();
    let count = 0;
    for (const booking of db.appointments) {
      const date = booking.date;
      if (typeof date !== 'string' || date < first || date > last) continue;
      const kept = ownersCard === `calendar-booking:${booking.id}` || ownersCard === `appointment:${booking.id}`;
      if (!kept && calendarEmployee && booking.staff !== calendarEmployee) continue;
      if (!kept && calendarStatus && booking.status !== calendarStatus) continue;
      const day = byDate.get(date);
      if (day) day.push(booking);
      else byDate.set(date, [booking]);
      count += 1;
    }
    grouping = {
      appointments: db.appointments, employee: calendarEmployee, status: calendarStatus, ownersCard,
      first, last, byDate, count, ordered: new Set(),
    };
    return grouping;
  }

  // A day of the grouping in force when it covers the date (a render, or a
  // week day's page turn); else the day on its own.
  function bookingsOn(date) {
    const selection = groupingHolds(date, date) ? grouping : bookingsBetween(date, date);
    let list = selection.byDate.get(date) ?? [];
    if (!selection.ordered.has(date)) {
      list = sorted(list);
      selection.byDate.set(date, list);
      selection.ordered.add(date);
    }
    return list;
  }

  // Dates

  // One formatter per style, made once: toLocaleDateString builds a new one
  // on every call, about a millisecond each, and a view formats dozens.
  const WEEKDAY_FORMAT = new Intl.DateTimeFormat(undefined, { weekday: 'short' });
  const LONG_DATE_FORMAT = new Intl.DateTimeFormat(undefined, { month: 'long', day: 'numeric', year: 'numeric' });
  const DAY_LABEL_FORMAT = new Intl.DateTimeFormat(undefined, { weekday: 'long', month: 'long', day: 'numeric' });
  const MONTH_NAME_FORMAT = new Intl.DateTimeFormat(undefined, { month: 'long' });

  function atNoon(date) {
    const [year, month, day] = date.split('-').map(Number);
    return dayAtNoon(year, month - 1, day);
  }

  function shiftDays(date, days) {
    const moment = atNoon(date);
    return localBookingDate(dayAtNoon(moment.getFullYear(), moment.getMonth(), moment.getDate() + days));
  }

  // Days from Monday up to the date's weekday.
  function mondayOffset(date) {
    return (atNoon(date).getDay() + 6) % 7;
  }

  // Ends on `last` itself: the day after 9999-12-31 has a longer text that
  // sorts before it.
  function daysFrom(first, last) {
    const days = [];
    for (let date = first; date <= last; date = shiftDays(date, 1)) {
      days.push(date);
      if (date === last) break;
    }
    return days;
  }

  function longDate(date) {
    return LONG_DATE_FORMAT.format(atNoon(date));
  }

  function dayLabel(date) {
    return DAY_LABEL_FORMAT.format(atNoon(date));
  }

  // One period further (direction 1) or back (-1). A month step starts from
  // the 1st, so the 31st never spills into the month after; a year step from
  // 29 February lands on 1 March. A step back from the first period stays on
  // its first day, and one on from the last on its last day.
  function steppedAnchor(direction) {
    const moment = atNoon(calendarAnchor);
    const year = moment.getFullYear();
    const month = moment.getMonth();
    const day = moment.getDate();
    let stepped;
    if (calendarView === 'year') stepped = localBookingDate(dayAtNoon(year + direction, month, day));
    else if (calendarView === 'month') stepped = localBookingDate(dayAtNoon(year, month + direction, 1));
    else stepped = shiftDays(calendarAnchor, calendarView === 'week' ? 7 * direction : direction);
    return dateInFieldYears(stepped);
  }

  // Day cells

  function bookingCard(booking) {
    const status = String(booking.status ?? '');
    return html`<button type="button" class="calendar-booking" data-key="calendar-booking:${booking.id}" data-edit="${booking.id}" data-calendar-status="${status}">
        <span class="calendar-booking-status">${status}</span>
        <span class="calendar-booking-time">${booking.time} · ${booking.duration} min</span>
        <strong class="calendar-booking-client">${booking.client}</strong>
        <span class="calendar-booking-meta">${booking.service} · ${staffName(booking.staff)}</span>
      </button>`;
  }

  function dayPaging(date, page, total, count) {
    const label = dayLabel(date);
    const first = (page - 1) * WEEK_DAY_PAGE_SIZE + 1;
    const last = Math.min(page * WEEK_DAY_PAGE_SIZE, count);
    const button = (role, target, disabled, text) =>
      html`<button type="button" class="calendar-page-button" data-key="day-paging:${date}:${role}" data-calendar-paging="${role}" data-calendar-page-day="${date}" data-calendar-page="${target}" aria-label="${text} bookings for ${label}"${disabled ? ' disabled' : ''}>${uiIcon(role === 'previous' ? 'CalendarPrevious' : 'CalendarNext')}</button>`;
    return html`<div class="calendar-day-paging" id="day-paging-${date}" role="group" aria-label="Bookings for ${label}">
        <span class="calendar-page-range" role="status" aria-live="polite">${first}–${last} of ${count}</span>
        ${button('previous', page - 1, page === 1, 'Previous')}
        <span class="calendar-page-number">Page ${page}/${total}</span>
        ${button('next', page + 1, page === total, 'Next')}
      </div>`;
  }

  function calendarDayCell(date, compact = false) {
    const list = bookingsOn(date);
    const paged = calendarView === 'week' && !compact;
    let shown = list;
    let paging = '';
    if (compact) {
      shown = list.slice(0, COMPACT_CARDS);
    } else if (paged) {
      const total = Math.max(1, Math.ceil(list.length / WEEK_DAY_PAGE_SIZE));
      const page = Math.min(Math.max(calendarDayPages.get(date) ?? 1, 1), total);
      calendarDayPages.set(date, page);
      shown = list.slice((page - 1) * WEEK_DAY_PAGE_SIZE, page * WEEK_DAY_PAGE_SIZE);
      if (total > 1) paging = dayPaging(date, page, total, list.length);
    }
    const moment = atNoon(date);
    let after = '';
    if (compact && list.length > COMPACT_CARDS) {
      after = html`<button type="button" class="text-button calendar-more" data-calendar-day="${date}">+${list.length - COMPACT_CARDS} more</button>`;
    } else if (!compact && !list.length) {
      after = html`<p class="calendar-empty">No bookings</p>`;
    }
    const classes = `calendar-day${compact ? ' compact' : ''}${date === today ? ' today' : ''}`;
    return html`<article class="${classes}" data-key="calendar-day:${date}" data-calendar-date="${date}">
        <button type="button" class="calendar-day-head" data-calendar-day="${date}">
          <span class="calendar-weekday">${WEEKDAY_FORMAT.format(moment)}</span>
          <strong class="calendar-day-number">${moment.getDate()}</strong>
          <span class="calendar-day-count">${list.length} bookings</span>
        </button>
        ${paging}
        <div class="calendar-cards">${shown.map(bookingCard)}</div>
        ${after}
      </article>`;
  }

  // Views

  function weekView(first, last) {
    const cells = daysFrom(first, last).map((date) => calendarDayCell(date));
    return html`<div class="calendar-scroller"><div class="calendar-grid week">${cells}</div></div>`;
  }

  function monthView(first, last) {
    const blanks = Array.from({ length: mondayOffset(first) },
      () => html`<div class="calendar-day outside-month" aria-hidden="true"></div>`);
    const cells = daysFrom(first, last).map((date) => calendarDayCell(date, true));
    return html`<div class="calendar-scroller"><div class="calendar-grid month">${blanks}${cells}</div></div>`;
  }

  function dayView() {
    return html`<div class="calendar-day-view">
        <div class="calendar-day-column">${calendarDayCell(calendarAnchor)}</div>
        <section class="panel calendar-day-details">
          <h2>Daily booking details</h2>
          ${rows(bookingsOn(calendarAnchor))}
        </section>
      </div>`;
  }

  function monthCard(year, month, selection) {
    const first = localBookingDate(dayAtNoon(year, month, 1));
    const days = dayAtNoon(year, month + 1, 0).getDate();
    let count = 0;
    const cells = Array.from({ length: mondayOffset(first) }, () => html`<span class="calendar-mini-day blank"></span>`);
    for (let day = 1; day <= days; day += 1) {
      const booked = selection.byDate.get(`${first.slice(0, 8)}${String(day).padStart(2, '0')}`)?.length ?? 0;
      count += booked;
      cells.push(html`<span class="calendar-mini-day${booked ? ' booked' : ''}">${day}</span>`);
    }
    const name = MONTH_NAME_FORMAT.format(atNoon(first));
    return html`<button type="button" class="calendar-month-card" data-calendar-month="${first}">
        <span class="calendar-month-name">${name}</span>
        <span class="calendar-month-count">${count}</span>
        <span class="calendar-month-hint">bookings · View month →</span>
        <span class="calendar-mini-month" aria-hidden="true">${cells}</span>
      </button>`;
  }

  function yearView(first, selection) {
    const year = atNoon(first).getFullYear();
    const cards = Array.from({ length: 12 }, (_, month) => monthCard(year, month, selection));
    return html`<div class="calendar-year">${cards}</div>`;
  }

  // Toolbar

  function employeeOptions() {
    const known = db.staff.some((employee) => employee.id === calendarEmployee);
    const options = db.staff.map((employee) =>
      html`<option value="${employee.id}"${employee.id === calendarEmployee ? ' selected' : ''}>${employee.name}</option>`);
    // A filter for an employee who has since been removed stays in force and
    // says so, rather than pretending to show everyone.
    if (calendarEmployee && !known) options.push(html`<option value="${calendarEmployee}" selected>${staffName(calendarEmployee)}</option>`);
    return html`<option value="">All employees</option>${options}`;
  }

  function statusOptions() {
    return html`<option value="">All statuses</option>${STATUSES.map((status) =>
      html`<option${status === calendarStatus ? ' selected' : ''}>${status}</option>`)}`;
  }

  function toolbar(first, last, count) {
    const tabs = VIEWS.map(([view, label]) =>
      html`<button type="button" class="button ${view === calendarView ? 'primary' : 'secondary'}" data-calendar-view="${view}" aria-pressed="${view === calendarView}">${label}</button>`);
    const legend = STATUSES.map((status) =>
      html`<li class="calendar-legend-item" data-legend-status="${status}"><span class="calendar-legend-dot"></span>${status}</li>`);
    return html`<section class="panel calendar-toolbar">
        <div class="calendar-tabs" role="group" aria-label="Calendar view">${tabs}</div>
        <div class="calendar-filters">
          <label class="calendar-filter">Jump to date<input id="calendar-date" type="date" value="${calendarAnchor}"></label>
          <label class="calendar-filter">Employee<select id="calendar-employee" translate="no">${employeeOptions()}</select></label>
          <label class="calendar-filter">Status<select id="calendar-status">${statusOptions()}</select></label>
        </div>
        <div class="calendar-range">
          ${rangeText(first, last, count)}
          <div class="calendar-steps">
            <button type="button" class="button secondary calendar-step" data-calendar-step="-1" aria-label="Previous period">←</button>
            <button type="button" class="button secondary" data-calendar-today>Today</button>
            <button type="button" class="button secondary calendar-step" data-calendar-step="1" aria-label="Next period">→</button>
          </div>
        </div>
        <ul class="calendar-legend" aria-label="Booking status colors">${legend}</ul>
      </section>`;
  }

  function rangeText(first, last, count) {
    const range = first === last ? longDate(first) : `${longDate(first)} – ${longDate(last)}`;
    return html`<div class="calendar-range-text">
        <strong class="calendar-range-label">${range}</strong>
        <span class="calendar-range-count">${count} bookings in this view</span>
      </div>`;
  }

  // The view's first and last dates, and its selected bookings.
  function viewRange() {
    const [first, last] = calendarBounds(calendarAnchor, calendarView);
    return { first, last, selection: bookingsBetween(first, last) };
  }

  // One element, whatever the view.
  function viewMarkup({ first, last, selection }) {
    if (calendarView === 'year') return yearView(first, selection);
    if (calendarView === 'month') return monthView(first, last);
    if (calendarView === 'day') return dayView();
    return weekView(first, last);
  }

  function advancedCalendar() {
    const range = viewRange();
    return html`${title('Booking calendar', 'Your schedule, from today to the whole year.', newButton)}
      ${toolbar(range.first, range.last, range.selection.count)}
      ${viewMarkup(range)}`;
  }

  // A new anchor: its range line and view drawn again beside the toolbar,
  // which stays, so the date field keeps the owner's focus and keys, and a
  // control pressed meanwhile is still the one clicked.
  function followAnchor(anchor) {
    calendarAnchor = anchor;
    calendarDayPages.clear();
    const content = document.getElementById('content');
    const toolbar = content.querySelector('.calendar-toolbar');
    if (!toolbar) return;
    const range = viewRange();
    keepingPlace(() => {
      putMarkup(toolbar.querySelector('.calendar-range-text'),
        rangeText(range.first, range.last, range.selection.count), 'instead');
      putMarkup(toolbar.nextElementSibling, viewMarkup(range), 'instead');
      paginateTables(content);
    });
  }

  function calendar() {
    return advancedCalendar();
  }

  function show(view, anchor = calendarAnchor) {
    calendarView = view;
    calendarAnchor = anchor;
    calendarDayPages.clear();
    render();
  }

  // A week day's paging redraws that day's cell only.
  function turnDayPage(button) {
    const date = button.dataset.calendarPageDay;
    const requested = Number(button.dataset.calendarPage);
    if (!Number.isInteger(requested) || requested < 1) return;
    const cell = [...document.querySelectorAll('#content [data-calendar-date]')]
      .find((candidate) => candidate.dataset.calendarDate === date);
    if (!cell) return;
    calendarDayPages.set(date, requested);
    putMarkup(cell, calendarDayCell(date), 'instead');
  }

  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    const target = event.target;
    const tab = target.closest('[data-calendar-view]');
    const day = target.closest('[data-calendar-day]');
    const month = target.closest('[data-calendar-month]');
    const step = target.closest('[data-calendar-step]');
    const paging = target.closest('[data-calendar-page-day]');
    if (tab) show(tab.dataset.calendarView);
    else if (day) show('day', day.dataset.calendarDay);
    else if (month) show('month', month.dataset.calendarMonth);
    else if (target.closest('[data-calendar-today]')) show(calendarView, dateKey());
    else if (step) show(calendarView, steppedAnchor(Number(step.dataset.calendarStep) < 0 ? -1 : 1));
    else if (paging && !paging.disabled) turnDayPage(paging);
  });

  followDateField('calendar-date', { inForce: () => calendarAnchor, take: followAnchor });

  document.addEventListener('change', (event) => {
    const field = event.target;
    if (!(field instanceof HTMLSelectElement)) return;
    if (field.id === 'calendar-employee') {
      calendarEmployee = field.value;
    } else if (field.id === 'calendar-status') {
      calendarStatus = field.value;
    } else {
      return;
    }
    calendarDayPages.clear();
    render();
  });

  return { calendar };
})();
