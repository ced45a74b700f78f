'use strict';

// The Clients page: every customer ever booked, narrowed by name or contact,
// booking dates and service, and one customer's booking history dialog.
// Clients are never entered here: saving a booking creates or updates them.

let clientNameFilter = '';
let clientDateFrom = '';
let clientDateTo = '';
let clientServiceFilter = '';

const clientHistoryDialog = pageDialog('client-history-dialog', 'modal client-history-dialog',
  { 'aria-labelledby': 'client-history-title' });

const {
  resetDirectoryFilters, clients, clientVisits, matchesClientFilters, resetClientHistory, closeClientHistory,
} = (() => {
  const ALL_SERVICES = 'All services';
  const NOT_PROVIDED = 'Not provided';
  const NONE = '—';
  const COLUMN_COUNT = 6;
  const HISTORY_COLUMN_COUNT = 8;
  // One collator for every sort: building one per comparison costs far more
  // than the comparison itself.
  const nameOrder = new Intl.Collator();

  const text = (value) => (value === undefined || value === null ? '' : String(value));
  const lower = (value) => text(value).toLowerCase();

  function resetDirectoryFilters() {
    clientNameFilter = '';
    clientDateFrom = '';
    clientDateTo = '';
    clientServiceFilter = '';
    resetEmployeeFilters();
  }

  // --- Which bookings are a client's ----------------------------------------

  // A booking without a client id belongs to every client of the same name
  // and contact, letter case aside.
  const nameContactKey = (name, contact) => `${lower(name)}\n${lower(contact)}`;

  function ownsBooking(customer, booking) {
    if (booking.clientId) return booking.clientId === customer.id;
    return nameContactKey(booking.client, booking.contact) === nameContactKey(customer.name, customer.contact);
  }

  function clientVisits(data, customer) {
    return data.appointments.filter((booking) => ownsBooking(customer, booking));
  }

  // The bookings of every client from one pass over the document, and every
  // service name the bookings carry: a render asks this instead of scanning
  // all the bookings once per client.
  function visitIndex(appointments) {
    const byId = new Map();
    const byNameContact = new Map();
    const bookedServices = new Set();
    for (const booking of appointments) {
      const index = booking.clientId ? byId : byNameContact;
      const key = booking.clientId ? booking.clientId : nameContactKey(booking.client, booking.contact);
      const list = index.get(key);
      if (list) list.push(booking);
      else index.set(key, [booking]);
      if (booking.service !== undefined && booking.service !== null) bookedServices.add(text(booking.service));
    }
    const none = [];
    return {
      bookedServices,
      visitsOf(customer) {
        const own = byId.get(customer.id) ?? none;
        const named = byNameContact.get(nameContactKey(customer.name, customer.contact)) ?? none;
        if (!named.length) return own;
        return own.length ? [...own, ...named] : named;
      },
    };
  }

  // --- The filter ------------------------------------------------------------

  function searchText(customer) {
    return [customer.name, customer.contact, customer.phone, customer.email, customer.nic].map(text).join(' ')
      .toLowerCase();
  }

  // `visits()` is asked only when a date or service condition needs them.
  function matchesWithVisits(customer, visits, name, from, to, service) {
    if (!searchText(customer).includes(lower(name).trim())) return false;
    if (!from && !to && !service) return true;
    return visits().some((booking) => {
      const date = text(booking.date);
      return (!from || date >= from) && (!to || date <= to) && (!service || booking.service === service);
    });
  }

  function matchesClientFilters(data, customer, name, from, to, service) {
    return matchesWithVisits(customer, () => clientVisits(data, customer), name, from, to, service);
  }

  // --- The page --------------------------------------------------------------

  const latestFirst = (a, b) => {
    const dateA = text(a.date);
    const dateB = text(b.date);
    if (dateA !== dateB) return dateA < dateB ? 1 : -1;
    const timeA = text(a.time);
    const timeB = text(b.time);
    return timeA === timeB ? 0 : timeA < timeB ? 1 : -1;
  };

  function latestVisit(visits) {
    let latest;
    for (const booking of visits) if (!latest || latestFirst(booking, latest) < 0) latest = booking;
    return latest;
  }

  function serviceOptions(bookedServices) {
    const names = new Set(bookedServices);
    for (const offered of db.services) names.add(text(offered.name));
    // A filter kept from an older document still shows as the chosen option.
    if (clientServiceFilter) names.add(clientServiceFilter);
    // A booking or service without a name would only repeat "All services".
    names.delete('');
    const options = [...names].sort().map((name) =>
      html`<option value="${name}" translate="no"${name === clientServiceFilter ? ' selected' : ''}>${name}</option>`);
    return html`<option value="">${ALL_SERVICES}</option>${options}`;
  }

  function filterPanel(bookedServices, shown, total) {
    return html`<section class="panel client-filters" aria-label="Client filters">
        <div class="client-filter-row">
          <label class="client-filter-field client-filter-search">Customer name or contact<input id="client-name-filter" type="search" value="${clientNameFilter}" placeholder="Search customers…" autocomplete="off"></label>
          <label class="client-filter-field">Booking date from<input id="client-date-from" type="date" value="${clientDateFrom}"></label>
          <label class="client-filter-field">Booking date to<input id="client-date-to" type="date" value="${clientDateTo}"></label>
          <label class="client-filter-field">Service<select id="client-service-filter">${serviceOptions(bookedServices)}</select></label>
          <button type="button" class="text-button client-clear" data-action="clear-clients">Clear filters</button>
        </div>
        <p class="client-count" role="status">${shown} of ${total} customers · Dates and service match the same booking. Visit counts include all recorded bookings.</p>
      </section>`;
  }

  function contactCell(customer) {
    const phone = text(customer.phone).trim();
    const email = text(customer.email).trim();
    const main = phone || (email ? '' : text(customer.contact).trim());
    return html`<td class="client-contact"><span>${main || NONE}</span>${email ? html`<small>${email}</small>` : ''}</td>`;
  }

  function passButtons(customer, id) {
    if (customer.regular !== true) {
      return html`<button type="button" class="text-button" data-promote-client="${id}">Mark as regular</button>`;
    }
    const label = customer.passCode ? 'View QR pass' : 'Generate QR code';
    return html`<button type="button" class="text-button" data-customer-pass="${id}">${label}</button>`;
  }

  function rowCells(customer, visits) {
    const id = customer.id;
    const latest = latestVisit(visits);
    const type = customer.regular === true
      ? html`<span class="badge confirmed">Regular customer</span>`
      : html`<span class="badge standard">Standard customer</span>`;
    return html`<td class="client-name"><strong>${customer.name}</strong></td>
        ${contactCell(customer)}
        <td class="client-visits">${visits.length}</td>
        <td class="client-last">${latest ? latest.date : NONE}</td>
        <td>${type}</td>
        <td><div class="client-actions"><button type="button" class="text-button" data-client-history="${id}">View bookings</button><button type="button" class="text-button" data-book-client="${id}">Book appointment ↗</button>${passButtons(customer, id)}</div></td>`;
  }

  // Thousands of clients would cost a quarter of a second of markup to parse
  // on every keystroke of the search, so only the first page's rows are built
  // with the page (lazyTableRows).
  function clientTable(shown, index) {
    const table = 'client-table';
    const body = shown.length
      ? lazyTableRows(table, shown, (customer) => rowCells(customer, index.visitsOf(customer)),
        (customer) => `client:${customer.id}`)
      : html`<tr><td colspan="${COLUMN_COUNT}" class="client-empty">No customers match these filters.</td></tr>`;
    return html`<section class="panel client-list">
        <div class="directory-table client-table-wrap"><table class="client-table" id="${table}">
          <thead><tr><th scope="col">Customer</th><th scope="col">Contact</th><th scope="col">Bookings</th><th scope="col">Last booking</th><th scope="col">Customer type</th><th scope="col">Actions</th></tr></thead>
          <tbody>${body}</tbody>
        </table></div>
      </section>`;
  }

  function clients() {
    const index = visitIndex(db.appointments);
    // The row the owner is on stays listed while they are on it.
    const ownersRow = ownerRecordKey();
    const shown = db.clients.filter((customer) => `client:${customer.id}` === ownersRow
      || matchesWithVisits(customer, () => index.visitsOf(customer),
        clientNameFilter, clientDateFrom, clientDateTo, clientServiceFilter));
    shown.sort((a, b) => nameOrder.compare(text(a.name), text(b.name)));
    return html`${title('Client directory', 'All-time customer records. Promote returning customers to regular status to issue QR passes.')}
      ${filterPanel(index.bookedServices, shown.length, db.clients.length)}
      ${clientTable(shown, index)}`;
  }

  // --- The history dialog ----------------------------------------------------

  // A value the owner entered, or the page's own "Not provided".
  function detail(value) {
    return value ? html`<dd translate="no">${value}</dd>` : html`<dd class="client-detail-missing">${NOT_PROVIDED}</dd>`;
  }

  function detailsSection(customer) {
    const details = customerDetailsFrom(customer);
    const address = [details.addressLine1, details.addressLine2, details.city, details.postalCode]
      .filter(Boolean).join(', ');
    const gender = customerGenderLabel(details.gender);
    return html`<section class="client-history-details" aria-labelledby="client-history-details-title">
        <h3 id="client-history-details-title">Customer details</h3>
        <dl class="client-details-grid">
          <div class="client-detail"><dt>Phone number</dt>${detail(details.phone)}</div>
          <div class="client-detail"><dt>Email</dt>${detail(details.email)}</div>
          <div class="client-detail"><dt>NIC</dt>${detail(details.nic)}</div>
          <div class="client-detail"><dt>Gender</dt><dd${gender === NOT_PROVIDED ? html` class="client-detail-missing"` : ''}>${gender}</dd></div>
          <div class="client-detail client-detail-wide"><dt>Address</dt>${detail(address)}</div>
        </dl>
      </section>`;
  }

  function totals(visits) {
    const count = (status) => visits.filter((booking) => booking.status === status).length;
    const total = (value, label) => html`<p class="client-history-total"><strong>${value}</strong><span>${label}</span></p>`;
    return html`<div class="client-history-totals">
        ${total(visits.length, 'Total bookings')}${total(count('Completed'), 'Completed')}${total(count('Cancelled'), 'Cancelled')}
      </div>`;
  }

  function historyRow(booking) {
    return html`<tr data-key="visit:${booking.id}">
        <td>${booking.date}</td>
        <td>${booking.time}</td>
        <td class="client-history-service">${booking.service}</td>
        <td class="client-history-employee">${staffName(booking.staff)}</td>
        <td>${badge(booking.status)}</td>
        <td class="client-history-money">${money(booking.price)}</td>
        <td class="client-history-money">${money(booking.deposit)}</td>
        <td><button type="button" class="text-button" data-history-details="${booking.id}">View details ↗</button></td>
      </tr>`;
  }

  function historyTable(visits) {
    const body = visits.length ? visits.map(historyRow)
      : html`<tr><td colspan="${HISTORY_COLUMN_COUNT}" class="client-empty">No bookings recorded for this customer.</td></tr>`;
    return html`<div class="table-wrap client-history-table-wrap"><table class="client-history-table" id="client-history-table">
        <thead><tr><th scope="col">Date</th><th scope="col">Time</th><th scope="col">Service</th><th scope="col">Employee</th><th scope="col">Status</th><th scope="col">Price</th><th scope="col">Deposit received</th><th scope="col">Details</th></tr></thead>
        <tbody>${body}</tbody>
      </table></div>`;
  }

  function openClientHistory(id) {
    if (!workspaceReady) return;
    const customer = db.clients.find((candidate) => candidate.id === id);
    if (!customer) return;
    const visits = clientVisits(db, customer).sort(latestFirst);
    const contact = text(customer.contact).trim();
    putMarkup(clientHistoryDialog, html`<div class="client-history">
      <header class="client-history-head">
        <div class="client-history-head-text">
          <p class="eyebrow">CLIENT BOOKINGS</p>
          <h2 id="client-history-title">Booking history</h2>
          <p class="client-history-who" translate="no"><strong>${customer.name}</strong>${contact ? html`<span>${contact}</span>` : ''}</p>
        </div>
        <button type="button" class="icon-button client-history-close" data-close-history aria-label="Close booking history">×</button>
      </header>
      ${detailsSection(customer)}
      ${totals(visits)}
      <p class="client-history-note">All recorded bookings for this customer, including upcoming and cancelled bookings. Client-table filters do not limit this history.</p>
      ${historyTable(visits)}
      <footer class="client-history-footer">
        <button type="button" class="button secondary" data-close-history>Close</button>
      </footer>
    </div>`);
    paginateTables(clientHistoryDialog, () => openClientHistory(id));
    if (!clientHistoryDialog.open) clientHistoryDialog.showModal();
  }

  function closeClientHistory() {
    if (clientHistoryDialog.open) clientHistoryDialog.close();
  }

  // At sign-out: no customer's history stays in the page, open or not.
  function resetClientHistory() {
    closeClientHistory();
    clientHistoryDialog.replaceChildren();
  }

  // --- Events ----------------------------------------------------------------

  // The page is drawn again on every keystroke of the search.
  function filterByName(field) {
    clientNameFilter = field.value;
    render();
  }

  followDateField('client-date-from', {
    inForce: () => clientDateFrom,
    optional: true,
    take(value) {
      clientDateFrom = value;
      render();
    },
  });

  followDateField('client-date-to', {
    inForce: () => clientDateTo,
    optional: true,
    take(value) {
      clientDateTo = value;
      render();
    },
  });

  document.addEventListener('input', (event) => {
    const field = event.target;
    if (field instanceof HTMLInputElement && field.id === 'client-name-filter') filterByName(field);
  });

  document.addEventListener('change', (event) => {
    const field = event.target;
    if (!(field instanceof HTMLSelectElement) || field.id !== 'client-service-filter') return;
    clientServiceFilter = field.value;
    render();
  });

  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    const target = event.target;
    const history = target.closest('[data-client-history]');
    if (history) openClientHistory(history.dataset.clientHistory);
    if (target.closest('[data-action="clear-clients"]')) {
      clientNameFilter = '';
      clientDateFrom = '';
      clientDateTo = '';
      clientServiceFilter = '';
      render();
    }
  });

  clientHistoryDialog.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    if (event.target.closest('[data-close-history]')) {
      clientHistoryDialog.close();
      return;
    }
    const details = event.target.closest('[data-history-details]');
    if (details) {
      clientHistoryDialog.close();
      openAppointment(details.dataset.historyDetails);
    }
  });

  return {
    resetDirectoryFilters, clients, clientVisits, matchesClientFilters, resetClientHistory, closeClientHistory,
  };
})();
