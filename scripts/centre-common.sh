# What the centre's scripts share (sourced by centre-setup, centre-add-shop,
# centre-scale and test-centre): the forms of shop numbers and role names,
# the limits of shops and of PgBouncer, adding shops in one session, and
# writing the files PgBouncer reads.

# A role name as the centre takes it.
centre_role_re='^[a-z_][a-z0-9_]{0,62}$'
# A shop's card-number prefixes: card numbers that begin with one are that
# shop's from the start. Letters or digits, 1 to 20 each, separated by commas.
centre_prefixes_re='^[0-9A-Za-z]{1,20}(,[0-9A-Za-z]{1,20})*$'

# Connections one shop may hold (the role's limit).
centre_conn_limit=${CENTRE_CONN_LIMIT:-4}

# The temporary files one shop session may write (a sort or a hash too big
# for its memory). Set on each shop role by the owner: only a superuser sets
# temp_file_limit, so a shop cannot lift it.
centre_temp_file_limit=${CENTRE_TEMP_FILE_LIMIT:-64MB}

# The limits PgBouncer holds every client to, whatever the client sets in its
# own session: a statement that runs past two minutes is cancelled, a
# transaction left idle for 30 s ends the client, a client idle for ten
# minutes is closed (the programs open their link again), and a socket that
# has not signed in within 15 s is closed. A shop's transaction holds nothing
# another shop waits for, so these fit a slow link: an upload batch is a few
# round trips.
centre_bouncer_limits() {
  cat <<'EOF'
query_timeout = 120
idle_transaction_timeout = 60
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
# per server connection (at most max_db_connections) and its own; at least
# 16 384, so that the shops added later (some 4 000 in all) fit too.
centre_open_files() {
  local need=$(($1 + 250 + 100))
  [ "$need" -lt 16384 ] && need=16384
  echo "$need"
}

# The width of every shop number, as the centre program DDL keeps them.
centre_shop_width() {
  "$1" --shop-no-width
}

# True when SHOP is a shop number of WIDTH letters or digits (no subshell:
# a list of a thousand shops is checked line by line).
centre_is_shop_no() {
  [[ $1 =~ ^[0-9A-Za-z]+$ && ${#1} -eq $2 ]]
}

# Why SHOP is not one.
centre_shop_no_rule() {
  echo "\"$1\": a shop number is $2 letters or digits"
}

# N new passwords, one a line (24 letters and digits each).
centre_passwords() {
  head -c $((18 * $1)) /dev/urandom | base64 -w 24 | tr '+/' '57'
}

# One shop for centre_add_shops (SHOPNO ROLE PASSWORD [PREFIXES]): a line of
# COPY's text form, the password escaped; PREFIXES as centre_prefixes_re.
centre_shop_row() {
  local pw=${3//\\/\\\\}
  pw=${pw//$'\t'/\\t}
  pw=${pw//$'\n'/\\n}
  pw=${pw//$'\r'/\\r}
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$pw" "${4:-}"
}

# Adds the shops read from stdin (lines of centre_shop_row) to the centre
# PGDATABASE names, as its owner, in one transaction of one session, all or
# none: each shop's login role, a member of centre_shop with its connection
# limit and the limits it starts under, its row in tCentre_ShopRole and its
# card-number prefixes (a prefix that lies inside or around another shop's,
# or over a card another shop issued, fails them all). The
# time limits a shop can lift for itself (PgBouncer and the guard bound
# them); temp_file_limit it cannot.
centre_add_shops() {
  centre_with_shops "$(cat <<'SQL'
select format('create role %I login password %L in role centre_shop connection limit %s', role, pw, :lim)
  from centre_new_shop order by shop
\gexec
select format('alter role %I set %I = %L', n.role, s.name, s.value)
  from centre_new_shop n cross join (values ('idle_in_transaction_session_timeout', '30s'), ('lock_timeout', '5s'),
    ('statement_timeout', '60s'), ('temp_file_limit', :'temp_limit')) s(name, value)
\gexec
insert into public.tCentre_ShopRole(sRoleName, sShopNo) select role, shop from centre_new_shop;
insert into public.tCentre_CardPrefix(sPrefix, sShopNo)
  select distinct unnest(string_to_array(prefixes, ',')), shop from centre_new_shop;
SQL
)" -v lim="$centre_conn_limit" -v temp_limit="$centre_temp_file_limit"
}

# Gives the shops read from stdin (lines of centre_shop_row) new passwords,
# in one transaction of one session.
centre_new_passwords() {
  centre_with_shops "$(cat <<'SQL'
select format('alter role %I password %L', role, pw) from centre_new_shop order by shop
\gexec
SQL
)"
}

# Runs SQL on the shops read from stdin (lines of centre_shop_row), in the
# temporary table centre_new_shop (shop, role, pw, prefixes), as the owner of
# the centre PGDATABASE names, in one transaction of one session; the rest of
# the arguments go to psql. The passwords travel in its statements: none of
# them goes into the server's log.
centre_with_shops() {
  local sql=$1
  shift
  {
    cat <<'SQL'
set log_statement = 'none';
set log_min_duration_statement = -1;
set log_min_error_statement = 'panic';
begin;
create temporary table centre_new_shop (shop text, role text, pw text, prefixes text) on commit drop;
copy centre_new_shop from stdin;
SQL
    cat
    printf '\\.\n%s\ncommit;\n' "$sql"
  } | psql -X -q -At -v ON_ERROR_STOP=1 "$@" >/dev/null
}

# Marks the shops read from stdin (one shop number a line) as given the
# lines with their passwords.
centre_mark_lines_given() {
  {
    echo 'create temporary table centre_given (shop text);'
    echo 'copy centre_given from stdin;'
    cat
    cat <<'SQL'
\.
update public.tCentre_ShopRole set bLinesGiven = true where sShopNo in (select shop from centre_given);
SQL
  } | psql -X -q -At -v ON_ERROR_STOP=1 >/dev/null
}

# The install.ini lines of a shop (SHOPNO ROLE PASSWORD DATABASE HOST PORT),
# with where the centre's address goes in its programs' settings.
centre_shop_lines() {
  local rootcert=${CENTRE_ROOTCERT_NAME:-centre-ca.crt}
  printf '%s\n' \
    "; install.ini of shop $1: these lines go into the install.ini in the shop's" \
    "; program folder, with the centre's CA certificate beside it as" \
    "; $rootcert. The centre's address goes into the settings of each program:" \
    ";   counter (tandrel): 上传下载 > 设置 > 三层结构, 服务器IP $5, 端口 $6" \
    ";   upload program (ostrine): 设置, 服务器 $5,$6, 用户名 $2, 密码 as below," \
    ";   数据库名 $4" \
    "[Install]" "CentreUser=$2" "CentrePassword=$3" "CentreDatabase=$4" "CentreSslMode=verify-full" \
    "CentreRootCert=$rootcert"
}

# PgBouncer's user list: every shop role of the centre PGDATABASE names, with
# the server's verifier of its password (never the password itself).
centre_userlist() {
  psql -X -q -At -v ON_ERROR_STOP=1 <<'SQL'
select '"' || a.rolname || '" "' || a.rolpassword || '"' from pg_authid a
  join public.tCentre_ShopRole r on r.sRoleName = a.rolname order by a.rolname;
SQL
}

# Runs a command as USER: as root without a login session (runuser's PAM
# session would set back the limits the caller gave it, such as the open
# files), otherwise as the caller.
centre_as() {
  local user=$1
  shift
  if [ "$(id -u)" -eq 0 ] && [ "$user" != root ]; then
    setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups -- "$@"
  else
    "$@"
  fi
}

# Writes stdin to FILE, mode 0600 and, as root, owned by OWNER, through a new
# file renamed over it: a link put in FILE's place is replaced, not followed.
centre_put() {
  local tmp
  tmp=$(mktemp "$1.XXXXXX")
  cat >"$tmp"
  chmod 600 "$tmp"
  if [ -n "${2:-}" ] && [ "$(id -u)" -eq 0 ]; then chown "$2" "$tmp"; fi
  mv -fT "$tmp" "$1"
}

# Tells the PgBouncer of PIDFILE to read its files again, as its user OWNER
# (a pid file that user can write then names no one else's process); false
# when none runs.
centre_reload_bouncer() {
  local pid
  [ -f "$1" ] || return 1
  pid=$(head -c 20 "$1")
  [[ $pid =~ ^[0-9]+$ ]] && centre_as "$2" kill -HUP "$pid" 2>/dev/null
}

# Reads centre.env, which centre-setup writes into PgBouncer's folder: read,
# never sourced, and only the centre's address and database taken from it.
centre_read_env() {
  local key value
  while IFS='=' read -r key value; do
    case $key in
    CENTRE_HOST) [[ $value =~ ^[A-Za-z0-9.:-]+$ ]] && CENTRE_HOST=$value ;;
    CENTRE_PORT) [[ $value =~ ^[0-9]+$ ]] && CENTRE_PORT=$value ;;
    PGDATABASE) [[ $value =~ ^[a-z_][a-z0-9_]*$ ]] && PGDATABASE=$value ;;
    esac
  done <"$1"
  return 0
}
