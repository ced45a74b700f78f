'use strict';

// PLACEHOLDER (rules helper): an employee's working hours, breaks, time off
// and gap between bookings, as the booking rules read them.

function availabilityMinutes(time) {
  const [hours, minutes] = String(time).split(':').map(Number);
  return hours * 60 + minutes;
}

function employeeScheduleError() { return ''; }
function employeeAvailabilityError() { return ''; }
function employeeBookingChanged() { return true; }
