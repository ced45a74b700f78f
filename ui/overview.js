'use strict';

// The Overview: the day at a glance.

const activityStatuses = Object.freeze(['Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show']);
let activityVisibleStatuses = new Set(activityStatuses);
let activityWeek = 0;
let performancePeriod = 'month';

const {
  overview, clockHourAngle, deskBanner, summarizeActivityDays, bookingActivity, repaintActivity,
  summarizeBookingPeriod, bookingPerformance, updateReferenceClock,
} = (() => {
  function overview() {
    return title('Daily overview', 'Bookings, balances, and the people on your schedule.',
      `<button type="button" class="button secondary" data-action="calendar">▦ Calendar</button>${newButton}`)
      + `<section class="panel empty-page"><span class="empty-page-icon">${uiIcon('Overview')}</span>
        <p>Today’s visits and your team will gather here.</p></section>`;
  }
  const clockHourAngle = (date) => (date.getHours() % 12) * 30 + date.getMinutes() / 2;
  const deskBanner = () => '';
  const summarizeActivityDays = () => [];
  const bookingActivity = () => '';
  const repaintActivity = () => {};
  const summarizeBookingPeriod = () => ({ bookings: 0, completed: 0, earnings: 0 });
  const bookingPerformance = () => '';
  const updateReferenceClock = () => {};
  return {
    overview, clockHourAngle, deskBanner, summarizeActivityDays, bookingActivity, repaintActivity,
    summarizeBookingPeriod, bookingPerformance, updateReferenceClock,
  };
})();
