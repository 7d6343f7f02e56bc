# What the centre's scripts share (sourced by centre-setup, centre-add-shop
# and test-centre): the forms of shop numbers and role names, PgBouncer's
# limits, and how many clients it takes for a number of shops.

# A shop number and a role name as the centre takes them.
centre_shop_re='^[0-9A-Za-z]{1,10}$'
centre_role_re='^[a-z_][a-z0-9_]{0,62}$'
# A shop's card-number prefixes: card numbers that begin with one are that
# shop's from the start. Letters or digits, 1 to 20 each, separated by commas.
centre_prefixes_re='^[0-9A-Za-z]{1,20}(,[0-9A-Za-z]{1,20})*$'

# Connections one shop may hold (the role's limit).
centre_conn_limit=${CENTRE_CONN_LIMIT:-4}

# The limits PgBouncer holds every client to, whatever the client sets in its
# own session: a statement that runs past two minutes is cancelled, a
# transaction left idle for 30 s ends the client, a client idle for ten
# minutes is closed (the programs open their link again), and a socket that
# has not signed in within 15 s is closed.
centre_bouncer_limits() {
  cat <<'EOF'
query_timeout = 120
idle_transaction_timeout = 30
client_idle_timeout = 600
client_login_timeout = 15
EOF
}

# max_client_conn for SHOPS shops: each shop's connection limit, and room
# for the ones that are signing in or being turned away.
centre_max_clients() {
  echo $(($1 * centre_conn_limit + 100))
}

# The open files PgBouncer needs for that many clients: one per client, one
# per server connection (at most max_db_connections) and its own.
centre_open_files() {
  local need=$(($1 + 250 + 100))
  [ "$need" -lt 65536 ] && need=65536
  echo "$need"
}
