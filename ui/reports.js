'use strict';

// The Reports page: one month's or one year's bookings in figures, and the
// same report saved as a PDF document.

const reportStatuses = Object.freeze(['Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show']);
let reportPeriod = 'month';
let reportMonth = dateKey().slice(0, 7);
let reportYear = dateKey().slice(0, 4);
let reportExporting = false;
const reportDefinition = 'Grouped by appointment date. Active bookings, service value and recorded deposits exclude Cancelled and No-show. Earnings are the full service prices of completed appointments whose end time has passed; deposits are already included and are not added again. Recorded deposits reflect the current booking records, not the date money was received. Final payment collection, refunds, taxes and expenses are not tracked. This is a booking activity report, not a profit or cash flow statement.';

const { reportsPage, summarizeReport, reportMoney } = (() => {
  function reportsPage() {
    return `<div class="page-title">
        <div class="page-title-text">
          <p class="eyebrow">YOUR BUSINESS IN REVIEW</p>
          <h1>Reports</h1>
          <p class="page-subtitle">Monthly and yearly booking reports, saved locally as PDF documents.</p>
        </div>
      </div>`;
  }
  const summarizeReport = () => null;
  const reportMoney = (amount) => String(amount);
  return { reportsPage, summarizeReport, reportMoney };
})();
