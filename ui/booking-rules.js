'use strict';

// PLACEHOLDER (rules helper): the date rule, calendar ranges and the slot
// search of the waiting list.

function localBookingDate(moment = new Date()) {
  const pad = (value) => String(value).padStart(2, '0');
  return `${moment.getFullYear()}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}`;
}

function bookingDateError() { return ''; }
function calendarBounds(anchor) { return [anchor, anchor]; }
function waitingFits() { return false; }
function availableWaitingSlots() { return []; }
