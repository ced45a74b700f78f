'use strict';

// The Overview: the day at a glance. A banner with the date and a small
// analogue clock, four figures for today, a week chart of bookings by status,
// the bookings and earnings of this month or year, today's appointment table,
// the next visit and the employees with their bookings today. It only reads
// the document; its three controls are page state, and the chart and the
// performance panel repaint alone so that focus stays where the owner was.

const activityStatuses = Object.freeze(['Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show']);
let activityVisibleStatuses = new Set(activityStatuses);
let activityWeek = 0;
let performancePeriod = 'month';

const {
  overview, clockHourAngle, summarizeActivityDays, bookingActivity, summarizeBookingPeriod, resetBookingActivity,
} = (() => {
  // Sign-out shows the next owner this week's chart with every status.
  function resetBookingActivity() {
    activityWeek = 0;
    activityVisibleStatuses = new Set(activityStatuses);
  }

  const CLOCK_TICK_MS = 1000;
  const DATE_FORM = /^(\d{4})-(\d{2})-(\d{2})$/;
  const TIME_FORM = /^(\d{2}):(\d{2})$/;

  // The chart's drawing: 930 by 295 units, days from x 52 to 900, counts from
  // the base line at y 250 up to y 48.
  const CHART_LEFT = 52;
  const CHART_RIGHT = 900;
  const CHART_BASE = 250;
  const CHART_HEIGHT = 202;
  const DAY_TARGET_WIDTH = 36;

  // Formatters are made once: a render formats a dozen dates.
  const BANNER_DATE = new Intl.DateTimeFormat(undefined, { weekday: 'long', month: 'long', day: 'numeric' });
  const CHART_DAY = new Intl.DateTimeFormat(undefined, { month: 'short', day: 'numeric' });
  const CHART_WEEKDAY = new Intl.DateTimeFormat(undefined, { weekday: 'short' });
  const TABLE_DATE = new Intl.DateTimeFormat('en-US', { weekday: 'long', month: 'long', day: 'numeric', year: 'numeric' });

  const plural = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;
  const coordinate = (value) => Math.round(value * 100) / 100;

  // --- Dates ---------------------------------------------------------------------

  // A booking's start as a local moment in milliseconds, or NaN when its date
  // or time is not a real one.
  function bookingStart(booking) {
    const date = DATE_FORM.exec(String(booking?.date ?? ''));
    const time = TIME_FORM.exec(String(booking?.time ?? ''));
    if (!date || !time) return NaN;
    const [year, month, day] = date.slice(1).map(Number);
    const [hours, minutes] = time.slice(1).map(Number);
    if (hours > 23 || minutes > 59) return NaN;
    const moment = new Date(2000, 0, 1);
    moment.setFullYear(year, month - 1, day);
    if (moment.getMonth() !== month - 1 || moment.getDate() !== day) return NaN;
    moment.setHours(hours, minutes, 0, 0);
    return moment.getTime();
  }

  function bookingEnd(booking) {
    const duration = booking?.duration;
    if (typeof duration !== 'number' || !Number.isFinite(duration)) return NaN;
    return bookingStart(booking) + duration * 60_000;
  }

  // --- The day banner and its clock -------------------------------------------------

  function clockHourAngle(date) {
    return (date.getHours() % 12) * 30 + date.getMinutes() / 2;
  }

  const turned = (angle) => `rotate(${coordinate(angle)} 60 60)`;

  function clockFace(now) {
    const ticks = Array.from({ length: 12 }, (_, hour) =>
      html`<line class="clock-tick" x1="60" y1="16" x2="60" y2="21" transform="${turned(hour * 30)}"/>`);
    return html`<svg class="reference-clock" id="reference-clock" viewBox="0 0 120 120" aria-hidden="true" focusable="false">
        <circle class="clock-rim" cx="60" cy="60" r="56"/>
        <circle class="clock-face" cx="60" cy="60" r="49"/>
        ${ticks}
        <line class="clock-hand clock-hour" data-clock-hand="hour" x1="60" y1="62" x2="60" y2="34" transform="${turned(clockHourAngle(now))}"/>
        <line class="clock-hand clock-minute" data-clock-hand="minute" x1="60" y1="64" x2="60" y2="25" transform="${turned(now.getMinutes() * 6)}"/>
        <circle class="clock-pin" cx="60" cy="60" r="4"/>
      </svg>`;
  }

  function deskBanner(count) {
    const now = new Date();
    const schedule = count > 0 ? `${plural(count, 'appointment')} on your schedule today.` : 'Your schedule is clear today.';
    return html`<section class="day-banner" aria-labelledby="day-banner-date">
        <div class="day-banner-text">
          <p class="day-banner-kicker"><span class="day-banner-dot" aria-hidden="true"></span>DAILY PLANNER</p>
          <h2 class="day-banner-date" id="day-banner-date">${BANNER_DATE.format(now)}</h2>
          <p class="day-banner-count">${schedule}</p>
        </div>
        ${clockFace(now)}
      </section>`;
  }

  // The clock moves only while someone can see it: the Overview shown, the
  // workspace ready and the page visible. Every other moment stops the timer;
  // a render of the Overview or the page becoming visible starts it again.
  let clockTimer = 0;

  function clockShown() {
    return page === 'Overview' && workspaceReady && document.visibilityState === 'visible'
      && Boolean(document.getElementById('reference-clock'));
  }

  function stopClock() {
    clearInterval(clockTimer);
    clockTimer = 0;
  }

  function tickClock() {
    if (clockShown()) updateReferenceClock();
    else stopClock();
  }

  function keepClockRunning() {
    if (!clockTimer) clockTimer = setInterval(tickClock, CLOCK_TICK_MS);
  }

  // Only the hands and the banner's date change, so open forms are not disturbed.
  function updateReferenceClock() {
    if (!clockShown()) return;
    const now = new Date();
    const clock = document.getElementById('reference-clock');
    clock.querySelector('[data-clock-hand="hour"]').setAttribute('transform', turned(clockHourAngle(now)));
    clock.querySelector('[data-clock-hand="minute"]')
      .setAttribute('transform', turned(now.getMinutes() * 6 + now.getSeconds() / 10));
    const date = document.getElementById('day-banner-date');
    const text = BANNER_DATE.format(now);
    if (date && date.textContent !== text) date.textContent = text;
  }

  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible') {
      stopClock();
      return;
    }
    if (!clockShown()) return;
    updateReferenceClock();
    keepClockRunning();
  });

  // --- Today's figures ----------------------------------------------------------------

  const amount = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

  function figureCard(icon, label, value, note) {
    return html`<article class="stat">
        <div class="stat-head"><span class="stat-icon">${uiIcon(icon)}</span><p class="stat-label">${label}</p></div>
        <p class="stat-value">${value}</p>
        <p class="stat-note">${note}</p>
      </article>`;
  }

  function figureCards(live) {
    let deposits = 0;
    let due = 0;
    for (const booking of live) {
      deposits += amount(booking.deposit);
      due += amount(booking.price) - amount(booking.deposit);
    }
    return html`<div class="stats">
        ${figureCard('Appointments', 'Today’s appointments', String(live.length), 'Scheduled for today')}
        ${figureCard('Wallet', 'Deposits received', money(deposits), 'For today’s appointments')}
        ${figureCard('Clients', 'Your clients', String(db.clients.length), 'In your client book')}
        ${figureCard('Clock', 'Balance due', money(due), 'On today’s bookings')}
      </div>`;
  }

  // --- The activity chart -----------------------------------------------------------

  function summarizeActivityDays(appointments, anchor, week) {
    const noon = new Date(anchor.getFullYear(), anchor.getMonth(), anchor.getDate(), 12);
    const monday = noon.getDate() - (noon.getDay() + 6) % 7 + week * 7;
    const days = Array.from({ length: 7 }, (_, index) => {
      const date = new Date(noon.getFullYear(), noon.getMonth(), monday + index, 12);
      const counts = Object.fromEntries(activityStatuses.map((status) => [status, 0]));
      return { date, key: dateKey(date), counts };
    });
    const byKey = new Map(days.map((day) => [day.key, day]));
    for (const booking of appointments) {
      const day = byKey.get(booking.date);
      if (day && Object.hasOwn(day.counts, booking.status)) day.counts[booking.status] += 1;
    }
    return days;
  }

  // The largest of 4 and the busiest day among the shown statuses, rounded up
  // to a multiple of 4, so that the five grid lines fall on whole numbers.
  function chartPeak(days, visible) {
    const busiest = Math.max(4, ...days.flatMap((day) => visible.map((status) => day.counts[status])));
    return Math.ceil(busiest / 4) * 4;
  }

  const dayX = (index) => CHART_LEFT + index * (CHART_RIGHT - CHART_LEFT) / 6;

  // Through every day's point; each next point is reached by a curve whose
  // two control points stand halfway between the days, at either day's height.
  function linePath(points) {
    return points.map(([x, y], index) => {
      if (index === 0) return `M${coordinate(x)} ${coordinate(y)}`;
      const [previousX, previousY] = points[index - 1];
      const middle = coordinate((previousX + x) / 2);
      return `C${middle} ${coordinate(previousY)} ${middle} ${coordinate(y)} ${coordinate(x)} ${coordinate(y)}`;
    }).join(' ');
  }

  function visibleCounts(day, visible) {
    return visible.map((status) => `${status}: ${day.counts[status]}`).join(', ');
  }

  function chartDrawing(days, visible) {
    const peak = chartPeak(days, visible);
    const y = (count) => CHART_BASE - count / peak * CHART_HEIGHT;
    const labels = days.map((day) => CHART_DAY.format(day.date));
    const grid = Array.from({ length: 5 }, (_, step) => {
      const value = step * peak / 4;
      const height = coordinate(y(value));
      return html`<line class="activity-grid-line" x1="${CHART_LEFT}" y1="${height}" x2="${CHART_RIGHT}" y2="${height}"/>
        <text class="activity-grid-label" x="40" y="${height}" text-anchor="end" dominant-baseline="middle">${value}</text>`;
    });
    const pointsOf = (status) => days.map((day, index) => [dayX(index), y(day.counts[status])]);
    let area = '';
    if (visible.includes('Confirmed')) {
      area = html`<path class="activity-area" fill="url(#activity-confirmed-fill)" d="${linePath(pointsOf('Confirmed'))} L${CHART_RIGHT} ${CHART_BASE} L${CHART_LEFT} ${CHART_BASE} Z"/>`;
    }
    const series = visible.map((status) => {
      const points = pointsOf(status);
      const dots = points.map(([x, pointY], index) =>
        html`<circle class="activity-point" cx="${coordinate(x)}" cy="${coordinate(pointY)}" r="3"><title>${`${labels[index]} · ${status}: ${days[index].counts[status]}`}</title></circle>`);
      return html`<g class="activity-series" data-activity-series="${status}" data-calendar-status="${status}">
          <path class="activity-line" d="${linePath(points)}"/>${dots}
        </g>`;
    });
    const targets = days.map((day, index) => {
      const x = coordinate(dayX(index));
      const counts = visibleCounts(day, visible);
      return html`<rect class="activity-day-target" x="${coordinate(x - DAY_TARGET_WIDTH / 2)}" y="35" width="${DAY_TARGET_WIDTH}" height="220"><title>${counts ? `${labels[index]} · ${counts}` : labels[index]}</title></rect>
        <text class="activity-weekday" x="${x}" y="278" text-anchor="middle">${CHART_WEEKDAY.format(day.date)}</text>`;
    });
    const description = days.map((day, index) =>
      `${labels[index]}: ${visibleCounts(day, visible) || 'no selected statuses'}`).join('; ');
    const named = visible.length ? visible.join(', ') : 'no selected statuses';
    return html`<svg class="activity-chart" id="activity-chart" viewBox="0 0 930 295" role="img" aria-label="${`Daily booking counts for ${named}`}">
        <title>Booking activity by status</title>
        <desc>${description}</desc>
        <defs>
          <linearGradient id="activity-confirmed-fill" x1="0" y1="0" x2="0" y2="1">
            <stop class="activity-fill-stop" offset="0" stop-opacity="0.16"/>
            <stop class="activity-fill-stop" offset="1" stop-opacity="0.015"/>
          </linearGradient>
        </defs>
        ${grid}${area}${series}${targets}
      </svg>`;
  }

  function statusBoxes(totals) {
    return activityStatuses.map((status) => {
      const shown = activityVisibleStatuses.has(status);
      return html`<label class="activity-status${shown ? ' is-selected' : ''}" data-calendar-status="${status}">
          <input type="checkbox" data-activity-status="${status}"${shown ? ' checked' : ''}>
          <span class="activity-status-mark" aria-hidden="true"></span>
          <span class="activity-status-name">${status}</span>
          <span class="activity-status-count">${totals[status]}</span>
        </label>`;
    });
  }

  function activityFooter(visible, total) {
    if (!visible.length) return 'Tick a status above to display its line.';
    if (total === 0) return 'No bookings recorded for this week.';
    return 'Tick statuses to compare them. Cancelled and no-show bookings are included when selected.';
  }

  function bookingActivity() {
    const days = summarizeActivityDays(db.appointments, new Date(), activityWeek);
    const visible = activityStatuses.filter((status) => activityVisibleStatuses.has(status));
    const totals = Object.fromEntries(activityStatuses.map((status) =>
      [status, days.reduce((sum, day) => sum + day.counts[status], 0)]));
    const total = activityStatuses.reduce((sum, status) => sum + totals[status], 0);
    const shown = visible.reduce((sum, status) => sum + totals[status], 0);
    const range = `${CHART_DAY.format(days[0].date)} – ${CHART_DAY.format(days[6].date)} · ${total} booking${total === 1 ? '' : 's'}`;
    const statusWord = visible.length === 1 ? 'status' : 'statuses';
    return html`<section class="panel activity-panel" id="booking-activity" aria-labelledby="activity-title">
        <div class="overview-panel-head">
          <div class="overview-panel-title">
            <p class="eyebrow">BOOKING TRENDS</p>
            <h2 id="activity-title">Booking activity</h2>
            <p class="overview-panel-sub">${range}</p>
          </div>
          <select id="activity-period" class="overview-select" aria-label="Activity period">
            <option value="0"${activityWeek === 0 ? ' selected' : ''}>This week</option>
            <option value="-1"${activityWeek === -1 ? ' selected' : ''}>Last week</option>
          </select>
        </div>
        <div class="activity-statuses" role="group" aria-label="Show booking statuses">${statusBoxes(totals)}</div>
        <div class="activity-summary">
          <p role="status">${shown} of ${total} bookings · ${visible.length} ${statusWord} shown</p>
          <div class="activity-select-buttons">
            <button type="button" class="text-button" data-activity-select="all"${visible.length === activityStatuses.length ? ' disabled' : ''}>Show all</button>
            <button type="button" class="text-button" data-activity-select="none"${visible.length === 0 ? ' disabled' : ''}>Clear</button>
          </div>
        </div>
        ${chartDrawing(days, visible)}
        <div class="activity-footer">
          <p>${activityFooter(visible, total)}</p>
          <button type="button" class="text-button" data-action="appointments">View appointments →</button>
        </div>
      </section>`;
  }

  // Morphs one panel into its new markup; the control that changed stays.
  function repaintPanel(id, markup) {
    const panel = document.getElementById(id);
    if (panel) putMarkup(panel, markup, 'instead');
  }

  function repaintActivity() {
    repaintPanel('booking-activity', bookingActivity());
  }

  // --- Bookings and earnings --------------------------------------------------------

  function summarizeBookingPeriod(appointments, period, now) {
    const year = String(now.getFullYear()).padStart(4, '0');
    const prefix = period === 'year' ? `${year}-` : `${year}-${String(now.getMonth() + 1).padStart(2, '0')}-`;
    const moment = now.getTime();
    let bookings = 0;
    let completed = 0;
    let cents = 0;
    for (const booking of appointments) {
      if (typeof booking.date !== 'string' || !booking.date.startsWith(prefix) || !active(booking)) continue;
      bookings += 1;
      if (booking.status !== 'Completed' || !(bookingEnd(booking) <= moment)) continue;
      completed += 1;
      cents += Math.round(amount(booking.price) * 100);
    }
    return { bookings, completed, earnings: cents / 100 };
  }

  // The business currency in the interface language; a code the platform
  // refuses falls back to the code beside plain digits.
  function earningsText(value) {
    const currency = String(db.settings?.currency ?? '');
    try {
      return new Intl.NumberFormat(interfaceLanguage, { style: 'currency', currency, maximumFractionDigits: 2 }).format(value);
    } catch {
      const digits = new Intl.NumberFormat(undefined, { maximumFractionDigits: 2 }).format(value);
      return currency.trim() ? `${currency.trim()} ${digits}` : digits;
    }
  }

  function periodName(now) {
    const shape = performancePeriod === 'year' ? { year: 'numeric' } : { month: 'long', year: 'numeric' };
    try {
      return new Intl.DateTimeFormat(interfaceLanguage, { calendar: 'gregory', ...shape }).format(now);
    } catch {
      return new Intl.DateTimeFormat('en-US', shape).format(now);
    }
  }

  function bookingPerformance() {
    const now = new Date();
    const summary = summarizeBookingPeriod(db.appointments, performancePeriod, now);
    return html`<section class="panel performance-panel" id="booking-performance" aria-labelledby="performance-title">
        <div class="overview-panel-head">
          <div class="overview-panel-title">
            <p class="eyebrow">BUSINESS PERFORMANCE</p>
            <h2 id="performance-title">Bookings &amp; earnings</h2>
            <p class="overview-panel-sub" translate="no">${periodName(now)}</p>
          </div>
          <label class="performance-period">Period
            <select id="performance-period" class="overview-select">
              <option value="month"${performancePeriod === 'month' ? ' selected' : ''}>This month</option>
              <option value="year"${performancePeriod === 'year' ? ' selected' : ''}>This year</option>
            </select>
          </label>
        </div>
        <div class="performance-figures" role="status">
          <div class="performance-figure">
            <p class="performance-label">Bookings</p>
            <p class="performance-value">${summary.bookings}</p>
            <p class="performance-note">Scheduled and completed bookings</p>
          </div>
          <div class="performance-figure">
            <p class="performance-label">Earnings · completed services</p>
            <p class="performance-value" translate="no">${earningsText(summary.earnings)}</p>
            <p class="performance-note">${plural(summary.completed, 'completed past booking')}</p>
          </div>
        </div>
        <p class="performance-explanation">Bookings are grouped by appointment date; cancelled visits and no-shows are excluded. Earnings use completed service prices, including any deposit already paid. Final payment collection is not tracked.</p>
      </section>`;
  }

  // --- Today's table, the next visit and the team ---------------------------------

  function todayPanel(list) {
    return html`<section class="panel overview-appointments" id="overview-appointments" aria-labelledby="overview-appointments-title">
        <div class="overview-panel-head">
          <div class="overview-panel-title">
            <div class="overview-title-line"><h2 id="overview-appointments-title">Today’s appointments</h2><span class="badge overview-count">${list.length}</span></div>
            <p class="overview-panel-sub">${TABLE_DATE.format(new Date())}</p>
          </div>
          <button type="button" class="text-button" data-action="appointments">View all ↗</button>
        </div>
        ${rows(list)}
      </section>`;
  }

  function localHint() {
    return html`<section class="panel overview-hint">
        <span class="overview-hint-icon">${uiIcon('Device')}</span>
        <div>
          <h2>Local workspace</h2>
          <p>Your appointment book is saved on this computer. Export a copy from Settings.</p>
        </div>
      </section>`;
  }

  // The earliest active booking not yet completed that starts now or later.
  // Start keys of real dates and times order as text, so one pass finds it;
  // the first of equal starts wins, as in `sorted`.
  function nextVisit(appointments, now) {
    const moment = now.getTime();
    let next = null;
    let nextKey = '';
    for (const booking of appointments) {
      if (!active(booking) || booking.status === 'Completed') continue;
      const key = `${booking.date}${booking.time}`;
      if (next && key >= nextKey) continue;
      if (!(bookingStart(booking) >= moment)) continue;
      next = booking;
      nextKey = key;
    }
    return next;
  }

  function upNext(booking) {
    const body = booking
      ? html`<h2 id="up-next-title" translate="no">${booking.client}</h2>
        <p class="up-next-service" translate="no">${booking.service}</p>
        <p class="up-next-when">${`${booking.date} · ${booking.time} · ${booking.duration} min`}</p>
        <button type="button" class="text-button up-next-link" data-edit="${booking.id}">View appointment ↗</button>`
      : html`<h2 id="up-next-title">No upcoming visits</h2>
        <p class="up-next-service">Your next appointment will appear here.</p>
        <button type="button" class="text-button up-next-link" data-action="new">Book an appointment ↗</button>`;
    return html`<section class="up-next" data-key="up-next:${booking?.id ?? ''}" aria-labelledby="up-next-title">
        <p class="up-next-kicker">✧ UP NEXT</p>
        ${body}
      </section>`;
  }

  function employeesPanel(live) {
    const counts = new Map();
    for (const booking of live) counts.set(booking.staff, (counts.get(booking.staff) ?? 0) + 1);
    const people = db.staff.map((employee) => html`<div class="overview-employee" data-key="employee:${employee.id}">
          ${employeeAvatar(employee)}
          <span class="overview-employee-text"><strong translate="no">${employee.name}</strong><small translate="no">${employee.role}</small></span>
          <span class="overview-employee-count">${counts.get(employee.id) ?? 0} today</span>
        </div>`);
    return html`<section class="panel overview-team" aria-labelledby="overview-team-title">
        <div class="overview-panel-head">
          <h2 id="overview-team-title">Your employees</h2>
          <button type="button" class="text-button" data-action="team">View ↗</button>
        </div>
        <div id="overview-employees" class="overview-employees">${people}</div>
      </section>`;
  }

  // --- The page ------------------------------------------------------------------------

  function overview() {
    const list = sorted(db.appointments.filter((booking) => booking.date === today));
    const live = list.filter(active);
    keepClockRunning();
    const actions = html`<button type="button" class="button secondary" data-action="calendar">▦ Calendar</button>${newButton}`;
    return html`${title('Daily overview', 'Bookings, balances, and the people on your schedule.', actions)}
      ${deskBanner(live.length)}
      ${figureCards(live)}
      <div class="overview-grid">
        <div class="overview-main">
          ${bookingActivity()}
          ${bookingPerformance()}
          ${todayPanel(list)}
          ${localHint()}
        </div>
        <div class="overview-side">
          ${upNext(nextVisit(db.appointments, new Date()))}
          ${employeesPanel(live)}
        </div>
      </div>`;
  }

  // --- The controls ------------------------------------------------------------------

  document.addEventListener('change', (event) => {
    const field = event.target;
    if (field instanceof HTMLInputElement && field.dataset.activityStatus !== undefined) {
      const status = field.dataset.activityStatus;
      if (!activityStatuses.includes(status)) return;
      const next = new Set(activityVisibleStatuses);
      if (field.checked) next.add(status);
      else next.delete(status);
      activityVisibleStatuses = next;
      repaintActivity();
    } else if (field instanceof HTMLSelectElement && field.id === 'activity-period') {
      activityWeek = field.value === '-1' ? -1 : 0;
      repaintActivity();
    } else if (field instanceof HTMLSelectElement && field.id === 'performance-period') {
      performancePeriod = field.value === 'year' ? 'year' : 'month';
      repaintPanel('booking-performance', bookingPerformance());
    }
  });

  document.addEventListener('click', (event) => {
    const button = event.target instanceof Element ? event.target.closest('[data-activity-select]') : null;
    if (!button || button.disabled) return;
    if (button.dataset.activitySelect === 'all') {
      activityVisibleStatuses = new Set(activityStatuses);
      repaintActivity();
    } else if (button.dataset.activitySelect === 'none') {
      activityVisibleStatuses = new Set();
      repaintActivity();
    }
  });

  return {
    overview, clockHourAngle, summarizeActivityDays, bookingActivity, summarizeBookingPeriod, resetBookingActivity,
  };
})();
