'use strict';

// PLACEHOLDER (editor helper): the appointment dialog's destination, a
// scheduled booking or the waiting list.

let scheduledStaffDraft = '';
let waitingStaffDraft;

function appointmentDestination() { return 'scheduled'; }
function setAppointmentDestination() {}
