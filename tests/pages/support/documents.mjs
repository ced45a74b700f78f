// Booking documents for the browser tests, built around a fixed day so that a
// test states its appointments as "tomorrow at 10:00" and always gets the
// same dates. The shape is the one the pages save and the store keeps
// (src/storage/document_validation.h): settings, staff, services, clients,
// appointments, roles, roleColors and waitlist; every record has an id,
// durations are whole minutes and prices finite numbers.
//
//   const document = new BookingDocument()
//     .employee({ name: 'Asha Perera' })
//     .service({ name: 'Haircut', duration: 45, price: 2500 })
//     .client({ name: 'Nimali Silva', phone: '0771234567' })
//     .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera',
//                    inDays: 1, time: '10:00' })
//     .build();

// The day every test runs on (a Thursday), and the moment in it: the host's
// clock and the browser's are fixed there (local time of the test zone).
export const FIXED_TODAY = '2025-06-12';
export const FIXED_NOW = `${FIXED_TODAY}T09:00:00`;

export const OWNER_ID = 's1';

// 'YYYY-MM-DD' `days` after `today` (before it when negative).
export function dayFrom(today, days) {
  const [year, month, day] = today.split('-').map(Number);
  return new Date(Date.UTC(year, month - 1, day + days)).toISOString().slice(0, 10);
}

const EMPTY_CUSTOMER_FIELDS = {
  email: '', nic: '', gender: '', addressLine1: '', addressLine2: '', city: '', postalCode: '',
};

export class BookingDocument {
  #today;
  #settings;
  #staff = [{ id: OWNER_ID, name: 'Workspace owner', role: 'Owner' }];
  #services = [];
  #clients = [];
  #appointments = [];
  #waitlist = [];

  constructor({ today = FIXED_TODAY, business = 'Studio Lumen', currency = 'EUR' } = {}) {
    this.#today = today;
    this.#settings = {
      business, currency, bookingStatus: 'Confirmed', enforceHours: false, hours: [],
    };
  }

  // Extra keys of a record are kept as given (the store keeps them too).
  employee({ name, role = 'Employee', ...extra }) {
    this.#staff.push({ id: `s${this.#staff.length + 1}`, name, role, ...extra });
    return this;
  }

  service({ name, duration = 30, price = 0, ...extra }) {
    this.#services.push({ id: `v${this.#services.length + 1}`, name, duration, price, ...extra });
    return this;
  }

  client({ name, phone = '', regular = false, ...extra }) {
    this.#clients.push({
      id: `c${this.#clients.length + 1}`, name, contact: phone, phone, ...EMPTY_CUSTOMER_FIELDS,
      regular, ...extra,
    });
    return this;
  }

  // `client`, `service` and `employee` name records added before; the
  // employee defaults to the owner, the date to `inDays` after the fixed day.
  appointment({
    client, service, employee, inDays = 0, time = '10:00', status = 'Confirmed', deposit = 0,
    ...extra
  }) {
    const customer = this.#named(this.#clients, client, 'client');
    const offered = this.#named(this.#services, service, 'service');
    const staff = employee === undefined ? this.#staff[0] : this.#named(this.#staff, employee, 'employee');
    this.#appointments.push({
      id: `a${this.#appointments.length + 1}`, client: customer.name, clientId: customer.id,
      phone: customer.phone, ...EMPTY_CUSTOMER_FIELDS, service: offered.name, staff: staff.id,
      date: dayFrom(this.#today, inDays), time, duration: offered.duration, price: offered.price,
      deposit, status, ...extra,
    });
    return this;
  }

  waiting({ client, service, inDays = 0, notes = '' }) {
    const customer = this.#named(this.#clients, client, 'client');
    const offered = this.#named(this.#services, service, 'service');
    this.#waitlist.push({
      id: `w${this.#waitlist.length + 1}`, clientId: customer.id, client: customer.name,
      contact: customer.phone, phone: customer.phone, ...EMPTY_CUSTOMER_FIELDS,
      service: offered.name, staff: '', duration: offered.duration, price: offered.price,
      earliestDate: dayFrom(this.#today, inDays), notes, createdAt: `${this.#today}T07:00:00.000Z`,
    });
    return this;
  }

  // A fresh copy each time, so one builder can give several documents.
  build() {
    return structuredClone({
      settings: this.#settings,
      staff: this.#staff,
      services: this.#services,
      clients: this.#clients,
      appointments: this.#appointments,
      roles: ['Owner', 'Manager', 'Employee'],
      roleColors: {},
      waitlist: this.#waitlist,
    });
  }

  #named(records, name, what) {
    const record = records.find((candidate) => candidate.name === name);
    if (!record) throw new Error(`no ${what} named "${name}" in the document`);
    return record;
  }
}
