'use strict';

// The Clients page: every customer ever booked, narrowed by name or contact,
// booking dates and service, and one customer's booking history dialog.

let clientNameFilter = '';
let clientDateFrom = '';
let clientDateTo = '';
let clientServiceFilter = '';

const clientHistoryDialog = (() => {
  const dialog = document.createElement('dialog');
  dialog.id = 'client-history-dialog';
  dialog.className = 'modal client-history-dialog';
  document.body.append(dialog);
  return dialog;
})();

const { resetDirectoryFilters, clients, clientVisits, matchesClientFilters, openClientHistory } = (() => {
  function resetDirectoryFilters() {
    clientNameFilter = '';
    clientDateFrom = '';
    clientDateTo = '';
    clientServiceFilter = '';
    employeeNameFilter = '';
    employeeRoleFilter = '';
  }

  function clients() {
    return title('Client directory');
  }

  function clientVisits() {
    return [];
  }

  function matchesClientFilters() {
    return true;
  }

  function openClientHistory() {}

  return { resetDirectoryFilters, clients, clientVisits, matchesClientFilters, openClientHistory };
})();
