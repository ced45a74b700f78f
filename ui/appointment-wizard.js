'use strict';

// PLACEHOLDER (editor helper): the two-step appointment dialog, its save, its
// availability hint, and the quick status control of appointment tables.

let selectedClientId = '';
let appointmentStep = 1;
let appointmentDraftVersion = 0;
let appointmentSavePending = false;
let bookingFromWaitingId = '';
const bookingStatuses = ['Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show'];

function openAppointment() {}
function selectCustomer() {}
function fillAppointmentCustomerDetails() {}
function showAppointmentStep() {}
function validateAppointmentSection() { return true; }
function updateAppointmentAvailabilityHint() {}
function appointmentStatusControl() { return ''; }
async function saveAppointmentDialog() { return false; }
