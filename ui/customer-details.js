'use strict';

// PLACEHOLDER (editor helper): the eight customer detail fields shared by
// clients, appointments and waiting entries, their rules, and the client a
// saved booking or waiting entry belongs to.

const customerDetailFields = ['phone', 'email', 'nic', 'gender', 'addressLine1', 'addressLine2', 'city', 'postalCode'];
const customerGenderOptions = ['female', 'male', 'other', 'prefer-not-to-say'];

function customerDetailsFrom() { return {}; }
function customerDetailsFromForm() { return {}; }
function bookingCustomerDetails() { return {}; }
function customerDetailsError() { return ''; }
function customerGenderLabel() { return 'Not provided'; }
function linkBookingClient() {}
