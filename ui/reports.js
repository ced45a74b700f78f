'use strict';

// The Reports page: one month's or one year's bookings in figures, and the
// same report saved as a PDF document.

const reportStatuses = Object.freeze(['Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show']);
let reportPeriod = 'month';
let reportMonth = dateKey().slice(0, 7);
let reportYear = dateKey().slice(0, 4);
const reportDefinition = 'Grouped by appointment date. Active bookings, service value and recorded deposits exclude Cancelled and No-show. Earnings are the full service prices of completed appointments whose end time has passed; deposits are already included and are not added again. Recorded deposits reflect the current booking records, not the date money was received. Final payment collection, refunds, taxes and expenses are not tracked. This is a booking activity report, not a profit or cash flow statement.';

const { reportsPage, summarizeReport, reportMoney } = (() => {
  const BAD_PERIOD = 'Choose a valid month or year from 1900 onwards.';
  const PREVIEW_ONLY = 'Open the updated desktop application to save a PDF report.';
  const SAVED = 'PDF report saved successfully.';
  const NO_ANSWER = 'The report export gave no answer.';
  const FIRST_YEAR = 1900;
  const PERIOD_PATTERNS = { month: /^(\d{4})-(0[1-9]|1[0-2])$/, year: /^(\d{4})$/ };
  const MINUTE_MS = 60 * 1000;
  // The export's work: it outlives a button drawn anew meanwhile.
  const EXPORT = 'report export';

  // --- Figures -------------------------------------------------------------

  // Whole cents, so that a period's sum never drifts by a rounding error.
  const cents = (amount) => {
    const value = Math.round(Number(amount) * 100);
    return Number.isFinite(value) ? value : 0;
  };
  const centSum = (rows, field) => rows.reduce((total, row) => total + cents(row[field]), 0) / 100;

  function periodLabel(period, year, month) {
    if (period === 'year') return String(year);
    return new Date(year, month - 1, 1).toLocaleDateString('en-GB', { month: 'long', year: 'numeric' });
  }

  // The booking's end in the local clock; NaN when its date or time is not
  // readable, which never counts as passed.
  function bookingEnd(booking) {
    const start = new Date(`${booking.date}T${booking.time}`).getTime();
    return start + (Number(booking.duration) || 0) * MINUTE_MS;
  }

  function periodRows(appointments, value) {
    const prefix = `${value}-`;
    const collator = new Intl.Collator();
    return appointments
      .filter((booking) => String(booking.date ?? '').startsWith(prefix))
      .map((booking) => [`${booking.date}${booking.time}`, booking])
      .sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : collator.compare(a[1].client ?? '', b[1].client ?? '')))
      .map(([, booking]) => booking);
  }

  function summarizeReport(data, period, value, now) {
    const match = PERIOD_PATTERNS[period]?.exec(String(value ?? ''));
    const year = match ? Number(match[1]) : NaN;
    if (!(year >= FIRST_YEAR)) throw new Error(BAD_PERIOD);
    const rows = periodRows(data.appointments ?? [], value);
    const activeRows = rows.filter((booking) => booking.status !== 'Cancelled' && booking.status !== 'No-show');
    const moment = now.getTime();
    const completedRows = activeRows.filter((booking) => booking.status === 'Completed' && bookingEnd(booking) <= moment);
    const statuses = Object.fromEntries(reportStatuses.map((status) =>
      [status, rows.filter((booking) => booking.status === status).length]));
    return {
      period,
      value,
      label: periodLabel(period, year, Number(match[2])),
      rows,
      statuses,
      bookings: activeRows.length,
      completed: completedRows.length,
      earnings: centSum(completedRows, 'price'),
      deposits: centSum(activeRows, 'deposit'),
      serviceValue: centSum(activeRows, 'price'),
      generatedAt: now,
    };
  }

  // A code the platform does not know still gives the amount, after the
  // code as written.
  function reportMoney(amount, currency) {
    const digits = { minimumFractionDigits: 2, maximumFractionDigits: 2 };
    try {
      return new Intl.NumberFormat('en-GB', { style: 'currency', currency, ...digits }).format(amount);
    } catch {
      const plain = new Intl.NumberFormat('en-GB', digits).format(amount);
      const label = String(currency ?? '').trim();
      return label ? `${label} ${plain}` : plain;
    }
  }

  // --- The page ------------------------------------------------------------

  const currentValue = () => (reportPeriod === 'year' ? reportYear : reportMonth);
  const currency = () => String(db.settings?.currency ?? '');

  function controls() {
    const option = (value, label) =>
      html`<option value="${value}"${reportPeriod === value ? ' selected' : ''}>${label}</option>`;
    const field = reportPeriod === 'year'
      ? html`<label class="report-field">Year<input id="report-year" type="number" min="1900" max="9999" step="1" inputmode="numeric" value="${reportYear}"></label>`
      : html`<label class="report-field">Month<input id="report-month" type="month" min="1900-01" max="9999-12" value="${reportMonth}"></label>`;
    return html`<div class="report-controls">
        <label class="report-field">Report period<select id="report-period">${option('month', 'Monthly')}${option('year', 'Yearly')}</select></label>
        ${field}
      </div>`;
  }

  function head() {
    return html`<div class="page-title report-head">
        <div class="page-title-text">
          <p class="eyebrow">YOUR BUSINESS IN REVIEW</p>
          <h1>Reports</h1>
          <p class="page-subtitle">Monthly and yearly booking reports, saved locally as PDF documents.</p>
        </div>
        ${controls()}
      </div>`;
  }

  function figure(label, total, note) {
    return html`<article class="stat report-figure">
        <p class="eyebrow">${label}</p>
        <strong class="report-figure-total">${total}</strong>
        <p class="report-figure-note">${note}</p>
      </article>`;
  }

  function figures(report) {
    const amount = (value) => reportMoney(value, currency());
    return html`<section class="report-figures" aria-label="Report figures">
        ${figure('Active bookings', String(report.bookings), 'Scheduled and completed visits')}
        ${figure('Completed service earnings', amount(report.earnings), `${report.completed} completed past visits`)}
        ${figure('Recorded deposits', amount(report.deposits), 'On active bookings in this period')}
        ${figure('Booked service value', amount(report.serviceValue), 'Includes scheduled future visits')}
      </section>`;
  }

  function exportButtonContent() {
    return isWorking(EXPORT) ? html`Preparing document…` : html`${uiIcon('Download')}<span>Download PDF report</span>`;
  }

  function preview(report) {
    const statuses = reportStatuses.map((status) => html`<li class="report-status" data-calendar-status="${status}">
        <span class="report-status-dot" aria-hidden="true"></span><span class="report-status-name">${status}</span>
        <strong>${report.statuses[status]}</strong></li>`);
    return html`<section class="panel report-preview">
        <div class="report-preview-head">
          <div class="report-preview-text">
            <p class="eyebrow">REPORT PREVIEW</p>
            <h2>${report.label}</h2>
            <p class="report-preview-meta"><span translate="no">${db.settings?.business ?? ''}</span> · ${report.rows.length} total booking records</p>
          </div>
          <button type="button" class="button primary report-export" data-export-report>${exportButtonContent()}</button>
        </div>
        <ul class="report-statuses" aria-label="Bookings by status">${statuses}</ul>
        <p class="report-definition">${reportDefinition}</p>
      </section>`;
  }

  function employeeOf(booking) {
    const employee = (db.staff ?? []).find((member) => member.id === booking.staff);
    return employee?.name || booking.staff || 'Unassigned';
  }

  function rowCells(booking) {
    const amount = (value) => reportMoney(Number(value) || 0, currency());
    return html`<td><strong>${booking.date}</strong> <small>${booking.time}</small></td>
        <td>${booking.client}</td><td>${booking.service}</td><td>${employeeOf(booking)}</td>
        <td>${badge(booking.status)}</td><td class="report-amount">${amount(booking.price)}</td><td class="report-amount">${amount(booking.deposit)}</td>`;
  }

  // A busy year holds thousands of rows that the table's paging hides, so
  // only its first page is built at once (lazyTableRows).
  function detailsTable(rows) {
    if (!rows.length) return html`<p class="report-empty">No bookings in this period. Choose another month or year.</p>`;
    return html`<div class="table-wrap report-table-wrap"><table class="report-table" id="report-table">
        <thead><tr><th scope="col">Date and time</th><th scope="col">Client</th><th scope="col">Service</th><th scope="col">Employee</th><th scope="col">Status</th><th scope="col">Price</th><th scope="col">Deposit</th></tr></thead>
        <tbody>${lazyTableRows('report-table', rows, rowCells, (booking) => `booking:${booking.id}`)}</tbody>
      </table></div>`;
  }

  function details(report) {
    return html`<section class="panel report-details">
        <h2>Appointment details</h2>
        <p class="report-details-note">The PDF document includes every booking in the selected period.</p>
        ${detailsTable(report.rows)}
      </section>`;
  }

  function reportsPage() {
    let report;
    try {
      report = summarizeReport(db, reportPeriod, currentValue(), new Date());
    } catch (error) {
      return html`${head()}<section class="panel report-failure" role="alert"><p>${error.message}</p></section>`;
    }
    return html`${head()}${figures(report)}${preview(report)}${details(report)}`;
  }

  // --- Controls and export -------------------------------------------------

  document.addEventListener('change', (event) => {
    const control = event.target;
    if (!(control instanceof HTMLSelectElement) || control.id !== 'report-period') return;
    reportPeriod = control.value === 'year' ? 'year' : 'month';
    render();
  });

  followDateField('report-month', {
    inForce: () => reportMonth,
    take(value) {
      reportMonth = value;
      render();
    },
  });

  // Its change comes as the owner leaves it, so it too waits for the focus
  // to land before the page is drawn again. A year the report refuses shows
  // the report's failure, the field keeping what was typed.
  followDateField('report-year', {
    judged: true,
    inForce: () => reportYear,
    take(value) {
      reportYear = value;
      render();
    },
  });

  // Busy, not disabled: the pressed button keeps the focus while the
  // document is made and saved.
  async function saveReport(button) {
    if (isWorking(EXPORT) || !workspaceReady) return;
    if (!window.desktop?.exportReport) {
      toast(PREVIEW_ONLY, 'error');
      return;
    }
    const session = workspaceSession;
    const period = reportPeriod;
    const value = currentValue();
    const work = beginWork(button, { task: EXPORT });
    try {
      putMarkup(button, exportButtonContent());
      const pdf = await createReportPdf(db, period, value, new Date());
      if (session !== workspaceSession) return;
      const saved = await window.desktop.exportReport(pdf, `orvane-${period}-report-${value}.pdf`);
      if (session !== workspaceSession) return;
      if (saved === true) toast(SAVED, 'success');
      else if (saved !== false) throw new Error(NO_ANSWER);
    } catch (error) {
      if (session === workspaceSession) toast(typeof error === 'string' ? error : error?.message ?? String(error), 'error');
    } finally {
      work.end();
      if (session === workspaceSession && workspaceReady && page === 'Reports') render();
    }
  }

  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    const button = event.target.closest('[data-export-report]');
    if (button) saveReport(button);
  });

  return { reportsPage, summarizeReport, reportMoney };
})();
