'use strict';

// PLACEHOLDER (waiting helper): the waiting list: its page, the waiting-mode
// save of the appointment dialog, the slot search and the offer of a freed
// slot.

let offeredSlots = [];

function waitingListPage() { return title('Waiting list', ''); }
function openWaitingForm() {}
function saveWaitingFromAppointment() {}
function findWaitingSlot() {}
function offerWaitingSlot() {}
function bookWaitingEntry() {}
