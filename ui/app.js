'use strict';

// The workspace frame: the page table, the render cycle that rebuilds the
// whole visible page from `db` after every change, navigation, the shared
// markup helpers, the notification bar and the owner's identity in the frame.
// Everything from the document or the owner goes into markup through `esc`.

const pages = ['Overview', 'Appointments', 'Calendar', 'Clients', 'Services', 'Employees', 'Waiting list', 'Reports', 'Settings'];
let page = 'Overview';
let query = '';
let statusFilter = 'All statuses';
let appointmentDateFrom = '';
let appointmentDateTo = '';
let workspaceOwnerName = 'Workspace owner';
let workspaceOwnerPicture;

// The calendar's view, anchor and filters outlive page changes and sign-outs;
// only the week view's day pages are forgotten.
let calendarView = 'week';
let calendarAnchor = dateKey();
let calendarEmployee = '';
let calendarStatus = '';
const WEEK_DAY_PAGE_SIZE = 5;
const calendarDayPages = new Map();

function $(selector) {
  const element = document.querySelector(selector);
  if (!element) throw new Error(`Element not found: ${selector}`);
  return element;
}

const esc = (() => {
  const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  return (value) => String(value ?? '').replace(/[&<>"']/g, (character) => ESCAPES[character]);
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

function sorted(list) {
  return [...list].sort((a, b) => `${a.date}${a.time}`.localeCompare(`${b.date}${b.time}`));
}

function badge(status) {
  return `<span class="badge ${esc(String(status ?? '').toLowerCase())}">${esc(status)}</span>`;
}

// The page head. Name and subtitle are plain text; `actions` is markup the
// page builds from its own constants.
function title(name, sub, actions = '') {
  return `<div class="page-title">
      <div class="page-title-text">
        <p class="eyebrow">ORVANE\u00a0/\u00a0WORKSPACE</p>
        <h1>${esc(name)}</h1>
        <p class="page-subtitle">${esc(sub)}</p>
      </div>
      <div class="page-actions">${actions}</div>
    </div>`;
}

// PLACEHOLDER (list helper): the Appointments page, its table `rows` and its
// search and status filter; the Calendar page and its day cells.
function appointments() { return title('Appointments', ''); }
function rows() { return ''; }
function calendar() { return title('Booking calendar', ''); }
function calendarDayCell() { return ''; }

const newButton = '<button type="button" class="button primary" data-action="new">＋ New appointment</button>';

function toast(message, kind) {
  showAppAlert(message, kind);
}

const { render, navigate, renderAccountAvatar, updateWorkspaceIdentity, updateNotificationBar } = (() => {
  const UPCOMING_WINDOW_MS = 60 * 60 * 1000;
  const PHOTO_HOST = 'googleusercontent.com';
  const DATA_PHOTO = /^data:image\/(?:jpeg|png|webp|gif);base64,[a-z0-9+/]+={0,2}$/i;

  // Each page's head and, until its own content arrives, a quiet empty panel.
  const PAGE_HEADS = {
    Overview: { sub: 'Here is how your day looks.', empty: 'Today’s visits and your team will gather here.',
      actions: '<button type="button" class="button secondary" data-action="calendar">▦ Calendar</button>' },
    Appointments: { sub: 'Every booking in one place, easy to find.', empty: 'Your bookings will be listed here.' },
    Calendar: { sub: 'Your days and weeks at a glance.', empty: 'Your calendar will take shape here.' },
    Clients: { sub: 'The people who book with you, and their visits.', empty: 'Your clients will be listed here.' },
    Services: { sub: 'What you offer, how long it takes and what it costs.', empty: 'Your services will be listed here.' },
    Employees: { sub: 'Your team, their roles and their hours.', empty: 'Your team will be listed here.' },
    'Waiting list': { sub: 'Customers waiting for an opening.', empty: 'Customers waiting for a slot will appear here.' },
    Reports: { sub: 'How your business is doing, in numbers.', empty: 'Your figures will be gathered here.' },
    Settings: { sub: 'Your business details, appearance and account.', empty: 'Your settings will be gathered here.' },
  };

  function pageHead(name) {
    const head = PAGE_HEADS[name];
    return `${title(name, head.sub, head.actions)}
      <section class="panel empty-page">
        <span class="empty-page-icon">${uiIcon(name)}</span>
        <p>${esc(head.empty)}</p>
      </section>`;
  }

  const PAGE_RENDERERS = {
    Appointments: () => appointments(),
    Calendar: () => calendar(),
    'Waiting list': () => waitingListPage(),
  };
  const PAGE_TABLE = Object.fromEntries(pages.map((name) => [name, PAGE_RENDERERS[name] ?? (() => pageHead(name))]));

  function pageMarkup() {
    return (Object.hasOwn(PAGE_TABLE, page) ? PAGE_TABLE[page] : PAGE_TABLE.Overview)();
  }

  function navMarkup() {
    return pages.map((name) => {
      const current = name === page;
      return `<button type="button" class="nav-button${current ? ' active' : ''}" data-page="${esc(name)}"${current ? ' aria-current="page"' : ''}>${uiIcon(name)}<span class="sidebar-label">${esc(name)}</span></button>`;
    }).join('');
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

  function render() {
    today = dateKey();
    updateNotificationBar();
    $('#business-label').textContent = db.settings.business;
    updateWorkspaceIdentity();
    $('#page-label').textContent = page;
    const nav = $('#nav');
    nav.innerHTML = navMarkup();
    keepActivePageInSight(nav);
    const content = $('#content');
    content.innerHTML = pageMarkup();
    content.removeAttribute('aria-busy');
    paginateTables(content);
    if (page === 'Services') paginateServiceCards(content);
    if (page === 'Overview') paginateOverviewEmployees(content);
    revealPage();
  }

  function clearFilters() {
    query = '';
    appointmentDateFrom = '';
    appointmentDateTo = '';
    statusFilter = 'All statuses';
  }

  function navigate(name) {
    if (!workspaceReady) return;
    page = name === 'Team' ? 'Employees' : name;
    clearFilters();
    render();
    window.scrollTo({ top: 0, left: 0, behavior: 'instant' });
  }

  function showPendingBookings() {
    if (!workspaceReady) return;
    page = 'Appointments';
    clearFilters();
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
  function upcomingVisits() {
    const now = Math.floor(Date.now() / 60000) * 60000;
    return sorted(db.appointments.filter((booking) => {
      if (booking.status !== 'Pending' && booking.status !== 'Confirmed') return false;
      const start = startOf(booking);
      return start >= now && start <= now + UPCOMING_WINDOW_MS;
    }));
  }

  function noticeItem(icon, message, button = '') {
    return `<li class="notice-item"><span class="notice-item-icon">${uiIcon(icon)}</span><span class="notice-text">${esc(message)}</span>${button}</li>`;
  }

  function updateNotificationBar() {
    if (!workspaceReady) return;
    const upcoming = upcomingVisits();
    const pending = db.appointments.filter((booking) => booking.status === 'Pending').length;
    const items = upcoming.map((booking) =>
      noticeItem('Clock', `${booking.time} · ${booking.client} — ${booking.service}`,
        `<button type="button" class="text-button" data-edit="${esc(booking.id)}">View booking ↗</button>`));
    if (pending) {
      items.push(noticeItem('Appointments',
        `${pending} ${pending === 1 ? 'booking' : 'bookings'} awaiting confirmation.`,
        '<button type="button" class="text-button" data-action="pending">Review ↗</button>'));
    }
    let summary = pending ? `${pending} awaiting confirmation` : 'All caught up';
    if (upcoming.length) summary = `Next appointment at ${upcoming[0].time}`;

    const bar = $('#notification-bar');
    bar.hidden = false;
    $('#notice-count').textContent = String(items.length);
    $('#notice-summary').textContent = summary;
    const list = $('#notice-list');
    const markup = items.length ? items.join('')
      : '<li class="notice-item notice-empty">No pending confirmations and no visits in the next hour.</li>';
    if (list.dataset.lastMarkup === markup) return;
    list.innerHTML = markup;
    list.dataset.lastMarkup = markup;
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
  });

  $('#settings-shortcut').addEventListener('click', () => navigate('Settings'));
  $('#notice-icon').innerHTML = uiIcon('Bell');
  $('.sidebar-signout').innerHTML = uiIcon('Sign out');

  return { render, navigate, renderAccountAvatar, updateWorkspaceIdentity, updateNotificationBar };
})();
