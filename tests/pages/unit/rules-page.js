'use strict';

// The four scripts of the booking rules (model, service-pricing,
// employee-availability, booking-rules) in a page of their own whose clock
// stands still at a local moment, with the globals a case gives.

const vm = require('node:vm');

const { createPage, pageValue, runScripts } = require('./page-context.js');

const RULE_SCRIPTS = ['model.js', 'service-pricing.js', 'employee-availability.js', 'booking-rules.js'];
const RULE_NAMES = ['BookingModel', 'localNoon', 'servicePriceForDuration', 'refreshAppointmentPricing',
  'availabilityMinutes', 'employeeScheduleError', 'employeeAvailabilityError', 'employeeBookingChanged',
  'localBookingDate', 'dateInFieldYears', 'bookingDateError', 'calendarBounds', 'waitingFits', 'availableWaitingSlots'];

// Replaces the page's Date with one whose "now" is the local wall time
// `now` ('YYYY-MM-DDTHH:MM') of the zone the tests run in.
function stopClock(page, now) {
  const [date, time] = now.split('T');
  const [year, month, day] = date.split('-').map(Number);
  const [hours, minutes] = time.split(':').map(Number);
  vm.runInContext(`(() => {
    const Real = Date;
    const stopped = new Real(${year}, ${month - 1}, ${day}, ${hours}, ${minutes}).getTime();
    globalThis.Date = class extends Real {
      constructor(...args) { if (args.length) super(...args); else super(stopped); }
      static now() { return stopped; }
    };
  })();`, page);
}

// Options: now (the page's clock, local) and the page's other globals (db, document).
function loadRules({ now = '2025-06-12T09:00', globals = {} } = {}) {
  const page = createPage(globals);
  stopClock(page, now);
  runScripts(page, ...RULE_SCRIPTS);
  const rules = Object.fromEntries(RULE_NAMES.map((name) => [name, pageValue(page, name)]));
  return { page, ...rules };
}

// A value of the page's realm as a plain value of this one, for deepEqual.
const plain = (value) => structuredClone(value);

module.exports = { loadRules, plain };
